// A small owner-drawn LED with an optional caption in a box, for showing live input states (pedal
// buttons, serial lines). The control paints itself completely; a change of LedState repaints the
// LED alone and may be vetoed by OnBeforeChange. Every other setter repaints the whole control,
// only when the value changes (Transparant always). GUI thread only.
#pragma once

#include <QColor>
#include <QRect>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>

namespace orbenta {

class TKrLed : public QWidget {
public:
    // Where the caption text sits in its box.
    enum class TCAlign { caLeft, caRight, caCenter, caTop, caBottom };
    // Frame style of the control, of the caption box and of the LED.
    enum class TBorder { olNone, ol3dUp, ol3dDown, olLine };
    enum class TState { stOn, stOff };
    // Where the LED sits.
    enum class TAlign { alLeft, alRight, alCenter, alBottom, alTop };

    explicit TKrLed(QWidget* Parent = nullptr);

    // Called before a state change with AStatus true; setting it false keeps the old state.
    std::function<void(TKrLed& Sender, bool& AStatus)> OnBeforeChange;
    // Called after the state changed and the LED was repainted.
    std::function<void(TKrLed& Sender)> OnAfterChange;

    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& Value);
    TCAlign CaptionAlign() const { return captionAlign_; }
    void SetCaptionAlign(TCAlign Value);
    int32_t CaptionMargin() const { return captionMargin_; }
    void SetCaptionMargin(int32_t Value);
    TBorder CaptionBorder() const { return captionBorder_; }
    void SetCaptionBorder(TBorder Value);
    QColor CaptionLineColor() const { return captionLineColor_; }
    void SetCaptionLineColor(QColor Value);
    QColor CaptionBackGround() const { return captionBackGround_; }
    void SetCaptionBackGround(QColor Value);
    bool CaptionTransparant() const { return captionTransparant_; }
    void SetCaptionTransparant(bool Value);
    QColor LedOnColor() const { return ledOnColor_; }
    void SetLedOnColor(QColor Value);
    QColor LedOffColor() const { return ledOffColor_; }
    void SetLedOffColor(QColor Value);
    QColor ColorBackGround() const { return colorBackGround_; }
    void SetColorBackGround(QColor Value);
    QColor LedColorLine() const { return ledColorLine_; }
    void SetLedColorLine(QColor Value);
    TState LedState() const { return ledState_; }
    void SetLedState(TState Value);
    TAlign LedAlign() const { return ledAlign_; }
    void SetLedAlign(TAlign Value);
    // Diameter in pixels.
    int32_t LedCircle() const { return ledCircle_; }
    void SetLedCircle(int32_t Value);
    TBorder LedBorder() const { return ledBorder_; }
    void SetLedBorder(TBorder Value);
    int32_t LedMargin() const { return ledMargin_; }
    void SetLedMargin(int32_t Value);
    TBorder Border() const { return border_; }
    void SetBorder(TBorder Value);
    bool Transparant() const { return transparant_; }
    void SetTransparant(bool Value);
    QColor BorderLine() const { return borderLine_; }
    void SetBorderLine(QColor Value);
    bool LedSpot() const { return ledSpot_; }
    void SetLedSpot(bool Value);
    QColor LedSpotColorOn() const { return ledSpotColorOn_; }
    void SetLedSpotColorOn(QColor Value);
    QColor LedSpotColorOff() const { return ledSpotColorOff_; }
    void SetLedSpotColorOff(QColor Value);

    // The pixels of the LED's bounding box: from (x1, y1), LedCircle wide and high.
    QRect LedBox() const;
    // The caption box: left L, top T, right R and bottom B as the frame is drawn.
    QRect CaptionBox() const;

protected:
    void paintEvent(QPaintEvent* Event) override;

private:
    template <class T>
    void Change(T& Field, const T& Value);
    QColor ParentColor() const;
    void PaintBackground(class QPainter& Canvas) const;
    void PaintCaption(class QPainter& Canvas) const;
    void PaintLed(class QPainter& Canvas) const;

    std::string caption_;
    TCAlign captionAlign_ = TCAlign::caLeft;
    int32_t captionMargin_ = 2;
    TBorder captionBorder_ = TBorder::olNone;
    QColor captionLineColor_ = Qt::black;
    QColor captionBackGround_{0xC0, 0xC0, 0xC0};
    bool captionTransparant_ = true;
    QColor ledOnColor_{0, 0, 0xFF};
    QColor ledOffColor_{0, 0, 0x80};
    QColor colorBackGround_{0xC0, 0xC0, 0xC0};
    QColor ledColorLine_ = Qt::black;
    TState ledState_ = TState::stOn;
    TAlign ledAlign_ = TAlign::alLeft;
    int32_t ledCircle_ = 12;
    TBorder ledBorder_ = TBorder::ol3dDown;
    int32_t ledMargin_ = 5;
    TBorder border_ = TBorder::olNone;
    bool transparant_ = false;
    QColor borderLine_ = Qt::black;
    bool ledSpot_ = true;
    QColor ledSpotColorOn_ = Qt::white;
    QColor ledSpotColorOff_ = Qt::white;
    // Set only for the repaint that follows a state change.
    bool ledOnly_ = false;
};

}  // namespace orbenta
