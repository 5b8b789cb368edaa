/*
 * Draws one textured quad and reports the texture's size as the preferred size for layout. In Draw
 * a source given by code wins over the texture field, while the hints look only at a render
 * texture or that field.
 */
#include "platform/engine/ui/RawImage.h"

namespace Engine::UI {

void RawImage::VisitFields(FieldVisitor& v) {
    Graphic::VisitFields(v);
    Field(v, "texture", texture);
    Field(v, "uvRect", uvRect);
}

void RawImage::Draw(DrawList& list, const ScreenRect& rect, float, float alpha) {
    const glm::vec4 colour = DrawColour(alpha);
    if (colour.a <= 0 || rect.Empty())
        return;
    std::shared_ptr<const TextureSource> source = m_External;
    if (!source) {
        Texture2D* t = texture.Get();
        if (!t) {
            m_Source.reset();
            return; // nothing assigned or the texture is gone
        }
        // The wrapper is kept between draws and made anew only when the field points at another
        // texture.
        if (!m_Source || m_Source->Texture() != t)
            m_Source = Texture2DSource::Make(t);
        source = m_Source;
    }
    list.AddQuad(rect, colour, source, {uvRect.x, uvRect.y},
                 {uvRect.x + uvRect.z, uvRect.y + uvRect.w});
}

void RawImage::SetRenderTexture(std::shared_ptr<RenderTexture> renderTexture) {
    m_RenderTexture = std::move(renderTexture);
    m_External = m_RenderTexture;
}

AxisSizes RawImage::WidthHints() const {
    // Only the shown part counts: a 200 pixel wide texture with uvRect.z 0.5 prefers a width of
    // 100.
    if (m_RenderTexture)
        return {0, static_cast<float>(m_RenderTexture->Width()) * uvRect.z, 0};
    const Texture2D* t = texture.Get();
    return {0, t ? static_cast<float>(t->Width()) * uvRect.z : 0.0f, 0};
}

AxisSizes RawImage::HeightHints(float) const {
    if (m_RenderTexture)
        return {0, static_cast<float>(m_RenderTexture->Height()) * uvRect.w, 0};
    const Texture2D* t = texture.Get();
    return {0, t ? static_cast<float>(t->Height()) * uvRect.w : 0.0f, 0};
}

} // namespace Engine::UI
