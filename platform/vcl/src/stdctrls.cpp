#include "vcl/stdctrls.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "vcl/dispatch.h"

TButton::TButton(TComponent* owner) : TControl(owner, std::make_unique<QPushButton>(), "TButton") {
  QObject::connect(&Button(), &QPushButton::clicked, &Button(), [this] {
    vcl::DispatchEvent(this, [this] {
      if (fOnClick) fOnClick(this);
    });
  });
}

QPushButton& TButton::Button() const { return *static_cast<QPushButton*>(Widget()); }

void TButton::SetCaption(const std::string& caption) {
  fCaption = caption;
  Button().setText(QString::fromStdString(caption));
  SetWindowText(caption);
}

TLabel::TLabel(TComponent* owner) : TControl(owner, std::make_unique<QLabel>(), "TLabel") {}

void TLabel::SetCaption(const std::string& caption) {
  fCaption = caption;
  static_cast<QLabel*>(Widget())->setText(QString::fromStdString(caption));
  SetWindowText(caption);
  AdjustSize();
}

void TLabel::SetAutoSize(bool v) {
  fAutoSize = v;
  AdjustSize();
}

// Keeps the label's top-left corner; the size is the caption's in the font
// the label really has, so no caption is clipped, whatever font stands in.
void TLabel::AdjustSize() {
  if (!fAutoSize || !Widget()) return;
  const QSize size = Widget()->fontMetrics().size(0, QString::fromStdString(fCaption));
  if (size == QSize(Width(), Height())) return;
  SetBounds(Left(), Top(), size.width(), size.height());
}

TEdit::TEdit(TComponent* owner)
    : TControl(owner, std::make_unique<QLineEdit>(), "TEdit", clWindow) {
  // The toolkit reports every change of the text, typed or set, at once.
  QObject::connect(&LineEdit(), &QLineEdit::textChanged, &LineEdit(), [this] {
    vcl::DispatchEvent(this, [this] {
      if (fOnChange) fOnChange(this);
    });
  });
}

QLineEdit& TEdit::LineEdit() const { return *static_cast<QLineEdit*>(Widget()); }

std::string TEdit::Text() const { return LineEdit().text().toStdString(); }

// The edit shows the beginning of a text the program sets, as a native edit
// does, not its end.
void TEdit::SetText(const std::string& text) {
  const QString value = QString::fromStdString(text);
  if (value == LineEdit().text()) return;
  LineEdit().setText(value);
  LineEdit().setCursorPosition(0);
}

bool TEdit::ReadOnly() const { return LineEdit().isReadOnly(); }

void TEdit::SetReadOnly(bool v) { LineEdit().setReadOnly(v); }
