// Pictures, the picture box and the picture of a window.
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QStyle>
#include <QStyleOption>
#include <QWidget>
#include <QWindow>
#include <cmath>

#include "PictureData.h"
#include "forms/Runtime.h"
#include "print/Printer.h"

namespace print {

// ---- Picture -----------------------------------------------------------------

Picture::Picture() = default;
Picture::Picture(std::shared_ptr<const Data> data) : d_(std::move(data)) {}
bool Picture::empty() const { return !d_ || d_->image.isNull(); }

Picture pictureOf(const QImage& image) { return Picture(std::make_shared<Picture::Data>(Picture::Data{image})); }

// ---- PictureBox ----------------------------------------------------------------

struct PictureBox::State {
  bool autoRedraw = false;
  QImage image;  // the persistent bitmap
  print::Picture picture;
};

PictureBox::PictureBox(forms::Form* owner, std::string name, int index) : Control(owner, std::move(name), index) {}
PictureBox::~PictureBox() = default;

PictureBox::State& PictureBox::state() const {
  if (!state_) state_ = std::make_unique<State>();
  return *state_;
}

long PictureBox::Width() const { return std::lround(widget()->width() * forms::Screen.TwipsPerPixelX()); }
long PictureBox::Height() const { return std::lround(widget()->height() * forms::Screen.TwipsPerPixelY()); }

namespace {

// The persistent bitmap at the box's size, keeping what it held.
void fitBitmap(QImage& image, QWidget* box) {
  const qreal ratio = box->devicePixelRatioF();
  const QSize size = box->size() * ratio;
  if (!image.isNull() && image.size() == size) return;
  QImage fresh(size.expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
  fresh.setDevicePixelRatio(ratio);
  fresh.fill(box->palette().color(box->backgroundRole()));
  if (!image.isNull()) {
    QPainter p(&fresh);
    p.drawImage(QPoint(0, 0), image);
  }
  image = fresh;
}

}  // namespace

void PictureBox::setPixelSize(int width, int height) {
  QWidget* box = widget();
  box->resize(std::max(0, width), std::max(0, height));
  if (state().autoRedraw) fitBitmap(state().image, box);
}

bool PictureBox::AutoRedraw() const { return state().autoRedraw; }

void PictureBox::setAutoRedraw(bool on) {
  state().autoRedraw = on;
  if (on) fitBitmap(state().image, widget());
}

Picture PictureBox::Image() const { return state().image.isNull() ? print::Picture() : pictureOf(state().image); }

Picture PictureBox::Picture() const { return state().picture; }

void PictureBox::setPicture(const print::Picture& picture) {
  state().picture = picture;
  if (auto* label = qobject_cast<QLabel*>(widget()))
    label->setPixmap(picture.empty() ? QPixmap() : QPixmap::fromImage(picture.data()->image));
}

// ---- The picture of a window ---------------------------------------------------------

namespace {

// The frame and title bar the style draws for a window.
void drawStyleFrame(QPainter& p, QWidget* window, const QSize& outer, const forms::Form::FrameMargins& m) {
  QStyle* style = window->style();
  QStyleOptionFrame frame;
  frame.initFrom(window);
  frame.rect = QRect(QPoint(0, 0), outer);
  frame.lineWidth = m.left;
  frame.state |= QStyle::State_Active;
  style->drawPrimitive(QStyle::PE_FrameWindow, &frame, &p, window);

  QStyleOptionTitleBar bar;
  bar.initFrom(window);
  bar.rect = QRect(0, 0, outer.width(), m.top);
  bar.text = window->windowTitle();
  bar.icon = window->windowIcon();
  bar.titleBarFlags = Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                      Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint;
  bar.titleBarState = Qt::WindowActive;
  bar.subControls = QStyle::SC_TitleBarLabel | QStyle::SC_TitleBarSysMenu | QStyle::SC_TitleBarMinButton |
                    QStyle::SC_TitleBarMaxButton | QStyle::SC_TitleBarCloseButton;
  bar.state |= QStyle::State_Active;
  bar.palette.setCurrentColorGroup(QPalette::Active);
  style->drawComplexControl(QStyle::CC_TitleBar, &bar, &p, window);
}

// The window as it stands on the screen, frame and title bar included; a
// null image when it cannot be had. The client area is the window's own
// rendering, so a window partly covered by another still comes out whole.
QImage windowPicture(forms::Form& form) {
  QWidget* w = form.widget();
  if (!w || !w->isVisible() || w->isMinimized()) return {};
  const forms::Form::FrameMargins m = form.frameMargins();
  const QPixmap client = w->grab();
  if (client.isNull()) return {};
  const qreal ratio = client.devicePixelRatio();
  const QSize outer = w->size() + QSize(m.left + m.right, m.top + m.bottom);

  QImage picture(outer * ratio, QImage::Format_ARGB32_Premultiplied);
  picture.setDevicePixelRatio(ratio);
  picture.fill(w->palette().color(QPalette::Window));
  QPainter p(&picture);
  bool frameDrawn = false;
  if (m.drawnBySystem) {
    // The window manager's frame, from the screen (not every platform lets
    // a program read the screen; then the style draws the frame).
    QScreen* screen = w->screen();
    const QRect frame = w->frameGeometry();
    const QPixmap shot = screen ? screen->grabWindow(0, frame.x() - screen->geometry().x(),
                                                     frame.y() - screen->geometry().y(), frame.width(), frame.height())
                                : QPixmap();
    if (!shot.isNull()) {
      p.drawPixmap(QRect(QPoint(0, 0), outer), shot);
      frameDrawn = true;
    }
  }
  if (!frameDrawn) drawStyleFrame(p, w, outer, m);
  p.drawPixmap(QPoint(m.left, m.top), client);
  p.end();
  return picture;
}

}  // namespace

bool CopyWindowPicture(forms::Form& window, PictureBox& canvas, int width, int height) {
  const QImage picture = windowPicture(window);
  if (picture.isNull() || width <= 0 || height <= 0) return false;
  PictureBox::State& state = canvas.state();
  if (!state.autoRedraw) return true;  // drawn on the screen only: nothing persists
  fitBitmap(state.image, canvas.widget());
  QPainter p(&state.image);
  p.setCompositionMode(QPainter::CompositionMode_Source);
  const qreal ratio = picture.devicePixelRatio();
  p.drawImage(QRectF(0, 0, width, height), picture, QRectF(0, 0, width * ratio, height * ratio));
  return true;
}

}  // namespace print
