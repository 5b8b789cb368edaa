/*
 * Answers one script condition at a time against the running engine: held, not held with what was
 * found, or an error when the question cannot be put. Check picks a handler by kind. Handlers
 * about objects resolve the condition's target first and test for Error before Missing, because a
 * missing target can settle the answer (it satisfies inactive) while an error cannot. The others
 * look at the captured log, the runtime's services or a mail folder. The checker stores no result
 * between calls, so asking again judges the state as it is then.
 */
#include "platform/driver/ConditionChecker.h"

#include <array>
#include <string_view>

#include "platform/credentials/CredentialStore.h"
#include "platform/driver/MailFolder.h"
#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Resources.h"
#include "platform/engine/Runtime.h"
#include "platform/prefs/MemoryPreferences.h"
#include "platform/prefs/Preferences.h"

namespace Platform {

namespace {

using Status = ConditionChecker::Outcome::Status;
using Outcome = ConditionChecker::Outcome;

// The widget types whose `text` field is what a user reads or typed.
constexpr std::array<std::string_view, 2> kTextTypes{"InputField", "Text"};

// Mostly called without a text; Active passes the resolver's message when a missing target
// satisfies inactive.
Outcome Held(std::string found = {}) {
    return Outcome{Status::Held, std::move(found)};
}
Outcome NotHeld(std::string found) {
    return Outcome{Status::NotHeld, std::move(found)};
}
Outcome Broken(std::string why) {
    return Outcome{Status::Error, std::move(why)};
}

// Goes through a JSON string so that names and texts in messages are quoted the same way as the
// values Describe prints.
std::string Quoted(const std::string& text) {
    return ScriptValue::Describe(nlohmann::json(text));
}

// Converts by way of text. Invalid UTF-8 is replaced rather than making dump throw, and a parse
// failure gives a discarded value instead of an exception.
nlohmann::json Plain(const Engine::Json& json) {
    return nlohmann::json::parse(
        json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), nullptr, false);
}

// A masked input field (a password) is never shown in messages.
bool IsMasked(Engine::Component& field) {
    // Looks for the word anywhere in the content type, so a longer name containing it masks the
    // field as well. A widget without a string contentType counts as unmasked.
    auto contentType = TargetResolver::ReadField(field, "contentType");
    return contentType && contentType->is_string() &&
           contentType->get<std::string>().find("Password") != std::string::npos;
}

// Three answers: true, false, or none when the field is absent or not a boolean. Callers comparing
// the result with == false or == true therefore treat a missing field as neither.
std::optional<bool> BoolField(Engine::Component& component, std::string_view name) {
    auto value = TargetResolver::ReadField(component, name);
    if (!value || !value->is_boolean())
        return std::nullopt;
    return value->get<bool>();
}

} // namespace

// Handlers dereference the parts their kind needs, such as target or value, without testing them,
// so the condition must arrive with those filled in.
Outcome ConditionChecker::Check(const ScriptCondition& condition) const {
    switch (condition.kind) {
    case ConditionKind::Active:
        return Active(condition, true);
    case ConditionKind::Inactive:
        return Active(condition, false);
    case ConditionKind::Interactable:
        return Interactable(condition, true);
    case ConditionKind::NotInteractable:
        return Interactable(condition, false);
    case ConditionKind::Text:
        return Text(condition, false);
    case ConditionKind::Contains:
        return Text(condition, true);
    case ConditionKind::Value:
        return Value(condition);
    case ConditionKind::Near:
        return Near(condition);
    case ConditionKind::Count:
        return Count(condition);
    case ConditionKind::Scene:
        if (m_Runtime.ActiveSceneName() == condition.text)
            return Held();
        return NotHeld("scene " + Quoted(m_Runtime.ActiveSceneName()));
    case ConditionKind::Log:
        return Log(condition, true);
    case ConditionKind::NoLog:
        return Log(condition, false);
    case ConditionKind::Pref:
        return Pref(condition);
    case ConditionKind::NoPref:
        return NoPref(condition);
    case ConditionKind::Credential:
        return Credential(condition);
    case ConditionKind::NoCredential:
        return NoCredential(condition);
    case ConditionKind::Mail:
        return Mail(condition);
    }
    // Reached only by a kind without a case above. With no default label in the switch, compilers
    // can warn when a new kind is left out.
    return Broken("unknown condition");
}

Outcome ConditionChecker::Active(const ScriptCondition& condition, bool wantActive) const {
    ResolvedTarget target = m_Resolver.Resolve(*condition.target);
    if (target.status == ResolvedTarget::Status::Error)
        return Broken(target.message);
    // An object that does not exist cannot be active, so inactive holds here and active does not.
    if (target.status == ResolvedTarget::Status::Missing)
        return wantActive ? NotHeld(target.message) : Held(target.message);
    // A target may resolve to a value instead of an object. A null one is treated like a missing
    // object; any other value has no active state, which is an error.
    if (!target.object) {
        if (target.value && target.value->is_null()) // an empty reference
            return wantActive ? NotHeld("none") : Held();
        return Broken("'" + condition.target->text + "' does not name an object");
    }
    const bool active = target.object->ActiveInHierarchy();
    if (active == wantActive)
        return Held();
    std::string found = active ? "active" : "inactive";
    // The object's own switch is on, so the cause lies higher up, and the message says so to point
    // the reader at the parents.
    if (!active && target.object->ActiveSelf())
        found += " (a parent is inactive)";
    return NotHeld(found);
}

// Picks the selectable, checks its own switch, then climbs through the canvas groups above it.
// None means there is no selectable at all, false that there is one but something blocks it; `why`
// is written in both cases and left alone on true.
std::optional<bool> ConditionChecker::InteractableOf(const ResolvedTarget& target,
                                                     std::string* why) const {
    // A selectable is a component with an `interactable` switch of its own;
    // canvas groups have one too, but gate the selectables below them instead.
    Engine::Component* selectable = nullptr;
    auto isSelectable = [this](Engine::Component& c) {
        return !m_Resolver.IsOfType(c, "CanvasGroup") && BoolField(c, "interactable").has_value();
    };
    // A component named by the target wins if it is selectable itself. Otherwise the first live
    // selectable on the same object stands in, so naming a neighbouring component works too.
    if (target.component && isSelectable(*target.component))
        selectable = target.component;
    if (!selectable && target.object)
        for (const auto& c : target.object->Components())
            if (!c->IsDestroyRequested() && isSelectable(*c)) {
                selectable = c.get();
                break;
            }
    if (!selectable) {
        *why = "no selectable on " + (target.object ? target.object->Path() : std::string("it"));
        return std::nullopt;
    }
    // The dereference relies on isSelectable having just found a boolean in this field.
    if (!*BoolField(*selectable, "interactable")) {
        *why = "its interactable switch is off";
        return false;
    }
    // Starts at the selectable's own object, since a group there gates it as well. For example,
    // with a switched-off group on the root and a group with ignoreParentGroups on a panel in
    // between, the climb ends at the panel and the answer stays true.
    for (Engine::GameObject* o = &selectable->GetGameObject(); o; o = o->Parent()) {
        bool stop = false;
        for (const auto& c : o->Components()) {
            if (c->IsDestroyRequested() || !c->Enabled() || !m_Resolver.IsOfType(*c, "CanvasGroup"))
                continue; // a disabled group gates nothing
            if (BoolField(*c, "interactable") == false) {
                *why = "the canvas group on " + o->Path() + " is not interactable";
                return false;
            }
            // Only noted here, not acted on, so that the remaining groups on this same object are
            // still checked before the climb stops.
            stop = stop || BoolField(*c, "ignoreParentGroups") == true;
        }
        if (stop)
            break;
    }
    return true;
}

Outcome ConditionChecker::Interactable(const ScriptCondition& condition, bool want) const {
    ResolvedTarget target = m_Resolver.Resolve(*condition.target);
    if (target.status == ResolvedTarget::Status::Error)
        return Broken(target.message);
    std::string why;
    std::optional<bool> interactable;
    if (target.status == ResolvedTarget::Status::Missing)
        why = target.message;
    else
        interactable = InteractableOf(target, &why);
    // A missing target and one without a selectable both count as not accepting input, so they
    // satisfy the negative condition and fail the positive one with `why` as the reason.
    const bool accepts = interactable.value_or(false);
    if (accepts == want)
        return Held();
    return NotHeld(accepts ? "interactable" : "not interactable: " + why);
}

// Tries the named component, then the widgets on the object, then a plain string value; the first
// text found wins. `secret` is only ever raised, never cleared, so the caller must start it at
// false.
std::optional<std::string> ConditionChecker::TextOf(const ResolvedTarget& target, std::string* why,
                                                    bool* secret) const {
    auto fromWidget = [&](Engine::Component& widget) -> std::optional<std::string> {
        auto text = TargetResolver::ReadField(widget, "text");
        // No text here is not final: the caller of this lambda moves on to its next candidate.
        if (!text || !text->is_string())
            return std::nullopt;
        if (secret)
            *secret = *secret || IsMasked(widget);
        return text->get<std::string>();
    };
    if (target.component)
        for (auto type : kTextTypes)
            if (m_Resolver.IsOfType(*target.component, type))
                if (auto text = fromWidget(*target.component))
                    return text;
    // Follows the order of kTextTypes, so an object carrying both widgets answers with the input
    // field's text.
    if (target.object)
        for (auto type : kTextTypes)
            if (Engine::Component* widget = m_Resolver.ComponentOn(*target.object, type))
                if (auto text = fromWidget(*widget))
                    return text;
    if (!target.object && target.value && target.value->is_string()) {
        if (secret)
            *secret = *secret || target.secret;
        return target.value->get<std::string>();
    }
    *why = target.object ? "no Text or InputField on " + target.object->Path()
                         : std::string("not a text widget, input field or text field");
    return std::nullopt;
}

Outcome ConditionChecker::Text(const ScriptCondition& condition, bool part) const {
    ResolvedTarget target = m_Resolver.Resolve(*condition.target);
    if (target.status == ResolvedTarget::Status::Error)
        return Broken(target.message);
    if (target.status == ResolvedTarget::Status::Missing)
        return NotHeld(target.message);
    std::string why;
    bool secret = false;
    auto text = TextOf(target, &why, &secret);
    // An object without a text widget is merely not held, while a target that is neither object
    // nor string is an error.
    if (!text)
        return target.object ? NotHeld(why) : Broken(why);
    // With "Score: 10" on screen and "10" in the condition, the partial test holds and the whole
    // one does not. An empty condition text is found in any text.
    if (part ? text->find(condition.text) != std::string::npos : *text == condition.text)
        return Held();
    if (secret)
        return NotHeld(part ? "a (hidden) text without it" : "a different (hidden) text");
    return NotHeld(Quoted(*text));
}

Outcome ConditionChecker::Value(const ScriptCondition& condition) const {
    ResolvedTarget target = m_Resolver.Resolve(*condition.target);
    if (target.status == ResolvedTarget::Status::Error)
        return Broken(target.message);
    const ScriptValue& expected = *condition.value;
    // Expecting none is met by a target that is not there, just as it can be by a null value.
    if (target.status == ResolvedTarget::Status::Missing)
        return expected.IsNone() ? Held() : NotHeld(target.message);
    if (!target.value)
        return Broken("'" + condition.target->text + "' has no value");
    const nlohmann::json found = Plain(*target.value);
    if (expected.Matches(found))
        return Held();
    return NotHeld(target.secret ? "a different (hidden) value" : ScriptValue::Describe(found));
}

// Like Value, but matches within the condition's tolerance, and a missing target never satisfies
// it.
Outcome ConditionChecker::Near(const ScriptCondition& condition) const {
    ResolvedTarget target = m_Resolver.Resolve(*condition.target);
    if (target.status == ResolvedTarget::Status::Error)
        return Broken(target.message);
    if (target.status == ResolvedTarget::Status::Missing)
        return NotHeld(target.message);
    if (!target.value)
        return Broken("'" + condition.target->text + "' has no value");
    const nlohmann::json found = Plain(*target.value);
    if (condition.value->Within(found, condition.tolerance))
        return Held();
    return NotHeld(ScriptValue::Describe(found));
}

Outcome ConditionChecker::Count(const ScriptCondition& condition) const {
    ResolvedTarget target = m_Resolver.Resolve(*condition.target);
    if (target.status == ResolvedTarget::Status::Error)
        return Broken(target.message);
    if (target.status == ResolvedTarget::Status::Missing)
        return NotHeld(target.message);
    // Tests whether a count is present, not whether it is zero; a count of 0 goes on to the
    // comparison.
    if (!target.count)
        return Broken("'" + condition.target->text + "' is not a list or map field");
    if (static_cast<std::int64_t>(*target.count) == condition.count)
        return Held();
    return NotHeld(std::to_string(*target.count) + " entries");
}

Outcome ConditionChecker::Log(const ScriptCondition& condition, bool wantLine) const {
    if (!m_Log)
        return Broken("the engine log is not captured");
    // Searches every captured entry for the text as a substring, so an old line satisfies the
    // condition as long as the sink still holds it. For the negative form the first match is
    // quoted as the culprit.
    for (const auto& entry : m_Log->Entries())
        if (entry.message.find(condition.text) != std::string::npos)
            return wantLine ? Held() : NotHeld("the line " + Quoted(entry.message));
    return wantLine ? NotHeld("no such line") : Held();
}

Outcome ConditionChecker::Pref(const ScriptCondition& condition) const {
    auto* prefs = m_Runtime.Services().Get<Preferences>();
    if (!prefs)
        return Broken("no preference store");
    // Must come before the reads below: at() throws for an absent key, and the getters would
    // return their defaults as if stored.
    if (!prefs->HasKey(condition.text))
        return NotHeld("nothing under " + Quoted(condition.text));
    nlohmann::json found;
    // This store exposes its typed values, so string or int is known without probing.
    if (auto* memory = dynamic_cast<MemoryPreferences*>(prefs)) {
        const auto& value = memory->Values().at(condition.text);
        if (const auto* text = std::get_if<std::string>(&value))
            found = *text;
        else
            found = std::get<int>(value);
    } else {
        // Only the interface: a key of the other kind reads as the default.
        const std::string marker = "\x01";
        std::string text = prefs->GetString(condition.text, marker);
        // Getting the marker back means GetString fell to its default, so the key holds an
        // integer.
        if (text == marker)
            found = prefs->GetInt(condition.text);
        else
            found = text;
    }
    if (condition.value->Matches(found))
        return Held();
    // Secrecy is judged by the key's name, as a preference has no resolved target to carry the
    // flag.
    return NotHeld(TargetResolver::IsSecretName(condition.text) ? "a different (hidden) value"
                                                                : ScriptValue::Describe(found));
}

Outcome ConditionChecker::NoPref(const ScriptCondition& condition) const {
    auto* prefs = m_Runtime.Services().Get<Preferences>();
    if (!prefs)
        return Broken("no preference store");
    if (!prefs->HasKey(condition.text))
        return Held();
    // Names the key but leaves the value out.
    return NotHeld("a value under " + Quoted(condition.text));
}

Outcome ConditionChecker::Credential(const ScriptCondition& condition) const {
    auto* store = m_Runtime.Services().Get<CredentialStore>();
    if (!store)
        return Broken("no credential store");
    const auto stored = store->Get(condition.text);
    if (!stored)
        return NotHeld("nothing stored under " + Quoted(condition.text));
    const nlohmann::json& expected = condition.value->Json();
    // The store's value is compared as a string, so an expected string is taken raw and any other
    // kind is turned into text first.
    const std::string want =
        expected.is_string() ? expected.get<std::string>() : ScriptValue::Describe(expected);
    if (*stored == want)
        return Held();
    return NotHeld("a different value under " + Quoted(condition.text));
}

Outcome ConditionChecker::NoCredential(const ScriptCondition& condition) const {
    auto* store = m_Runtime.Services().Get<CredentialStore>();
    if (!store)
        return Broken("no credential store");
    // The value is fetched only to see whether there is one.
    if (!store->Get(condition.text))
        return Held();
    return NotHeld("a value stored under " + Quoted(condition.text));
}

Outcome ConditionChecker::Mail(const ScriptCondition& condition) const {
    const MailFolder folder(condition.folder);
    // The newest mail is picked afresh on each call and older ones are not searched, so a line
    // that held can stop holding once another mail arrives.
    const auto newest = folder.Newest();
    if (!newest)
        return NotHeld("no mail in " + Quoted(condition.folder));
    const auto message = Engine::ReadWholeFile(*newest);
    if (!message)
        return NotHeld("the newest mail, " + Quoted(newest->filename().string()) +
                       ", cannot be read");
    if (MailFolder::HasLine(*message, condition.text))
        return Held();
    // The mail itself is not shown: it may carry a code.
    return NotHeld("the newest mail, " + Quoted(newest->filename().string()) +
                   ", has no such line");
}

} // namespace Platform
