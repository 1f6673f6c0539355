// Push buttons, labels and single-line edits.
#pragma once

#include <string>

#include "vcl/control.h"

class QLabel;
class QLineEdit;
class QPushButton;

class TButton : public TControl {
 public:
  explicit TButton(TComponent* owner);

  std::string Caption() const { return fCaption; }
  void SetCaption(const std::string& caption);
  TNotifyEvent OnClick() const { return fOnClick; }
  void SetOnClick(TNotifyEvent handler) { fOnClick = std::move(handler); }

 private:
  QPushButton& Button() const;

  std::string fCaption;
  TNotifyEvent fOnClick;
};

class TLabel : public TControl {
 public:
  explicit TLabel(TComponent* owner);

  std::string Caption() const { return fCaption; }
  void SetCaption(const std::string& caption);
  // On (the default): the label takes the size of its caption.
  bool AutoSize() const { return fAutoSize; }
  void SetAutoSize(bool v);

 protected:
  bool HasTabOrder() const override { return false; }
  void FontChanged() override { AdjustSize(); }

 private:
  void AdjustSize();

  std::string fCaption;
  bool fAutoSize = true;
};

class TEdit : public TControl {
 public:
  explicit TEdit(TComponent* owner);

  std::string Text() const;
  // A text different from the current one raises OnChange before returning;
  // the same text raises nothing.
  void SetText(const std::string& text);
  bool ReadOnly() const;
  void SetReadOnly(bool v);
  // Raised after every change of the text, typed or set.
  TNotifyEvent OnChange() const { return fOnChange; }
  void SetOnChange(TNotifyEvent handler) { fOnChange = std::move(handler); }

 private:
  QLineEdit& LineEdit() const;

  TNotifyEvent fOnChange;
};
