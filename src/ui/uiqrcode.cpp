// The QR code widget: its code and border, the sizing to the code image and its style keys.
#include "ui/uiqrcode.h"

#include "graphics/texture.h"
#include "markup/qxmlnode.h"

UIQrCode::~UIQrCode()
{
    m_code.clear();
}

void UIQrCode::setCode(const std::string& code, int border)
{
    if (code.empty()) {
        setImageTexture(nullptr);
        m_code.clear();
        return;
    }
    // Before the image is built, so the code reads back even when it cannot be encoded.
    m_code = code;
    const ImagePtr image = makeQrImage(code, border);
    if (!image) {
        // Nothing to show: the old code's picture would be a lie.
        setImageTexture(nullptr);
        return;
    }
    const TexturePtr texture = std::make_shared<Texture>(image, false);
    setImageTexture(texture);

    const Rect& rect = drawnRect();
    if (rect.isValid() && !isImageAutoResize())
        return;
    const int width = rect.width() <= 0 || isImageAutoResize() ? texture->getWidth() : rect.width();
    const int height = rect.height() <= 0 || isImageAutoResize() ? texture->getHeight() : rect.height();
    setRect(Rect(rect.topLeft(), Size(width, height)));
}

void UIQrCode::setCodeBorder(int border)
{
    m_codeBorder = border;
    setCode(m_code, m_codeBorder);
}

void UIQrCode::parseCustomStyle(const QXMLNodePtr& styleNode)
{
    for (const QXMLNodePtr& node : styleNode->children()) {
        const std::string& tag = node->tag();
        if (tag == "code")
            setCode(node->value(), m_codeBorder);
        else if (tag == "code-border")
            setCodeBorder(node->value<int>());
    }
}
