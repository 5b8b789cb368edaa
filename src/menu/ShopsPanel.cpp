#include "menu/ShopsPanel.h"

#include "data/SavedData.h"
#include "menu/MenuWidgets.h"
#include "shell/messages/MessageType.h"

using Brindle::Framework::Data::SavedData;
using Vantor::Framework::MessageType;

void ShopsPanel::Cancel() {
    if (SavedData::ChosenShops.empty()) {
        Brindle::Framework::UI::MenuWidgets::Post(MessageType::MenuMain);
        return;
    }
    SavedData::ChosenShops.clear();
    Brindle::Framework::UI::MenuWidgets::Post(MessageType::MenuProducts);
}
