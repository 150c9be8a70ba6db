// A widget that shows a text as a QR code: one pixel per module, uploaded as the widget's image and
// drawn scaled into it like any widget image.
#pragma once

#include <memory>
#include <string>

#include "graphics/image.h"
#include "ui/uiwidget.h"

class UIQrCode;
using UIQrCodePtr = std::shared_ptr<UIQrCode>;

// Logic thread, like every widget; makeQrImage is a pure function that any thread may call.
class UIQrCode : public UIWidget
{
public:
    // The largest image side: the GPU's largest texture side may be 16384 or more, and a border that
    // filled it would cost a gigabyte for the image and as much again for its upload, for a picture
    // that is all border. Also the bound while that side is not known yet.
    static constexpr int kMaxImageSide = 4096;

    ~UIQrCode() override;

    static UIQrCodePtr create() { return std::make_shared<UIQrCode>(); }

    // The border is for this image only; the stored code border stays as it is.
    void setCode(const std::string& code, int border);
    void setCodeBorder(int border);
    const std::string& getCode() const { return m_code; }
    int getCodeBorder() const { return m_codeBorder; }

    // Black modules on white with a white border of `border` modules (negative reads as 0, a border
    // that would make the image wider than a texture may be is narrowed with a warning); null, with
    // an error logged, when the text does not fit the largest symbol.
    static ImagePtr makeQrImage(const std::string& text, int border);

protected:
    void parseCustomStyle(const QXMLNodePtr& styleNode) override;

private:
    std::string m_code;
    int m_codeBorder = 1;
};
