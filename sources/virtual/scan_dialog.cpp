/*
 * Shows a profile's settings as a Qt form and sends button presses back through the answer
 * callback. Open builds the fixed parts once, while BuildForm makes the editors anew from
 * UserSettings after each applied setting or frame change and when transfers end. Editors write
 * straight into UserSettings, so there is nothing left to apply when Scan or OK is pressed, and
 * Cancel does not take changes back.
 */
#include "sources/virtual/scan_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <array>
#include <cmath>
#include <map>
#include <utility>

#include "qtwin/dialog_window.h"
#include "qtwin/form_scroll_area.h"
#include "qtwin/gui.h"
#include "qtwin/scan_buttons.h"
#include "win/window.h"

namespace vscan {
namespace {

using korvel::source::Shape;

// A caption and a dialog frame, so that a centring hook takes it for a dialog.
constexpr DWORD kStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU;

// Decides whether a number field needs decimals.
bool Whole(double value) { return std::floor(value) == value; }

// One dialog for one enabling: Open must run before the form exists, and TransfersEnded makes it
// ready for another scan.
class ScanDialog final : public SourceDialog {
 public:
  explicit ScanDialog(HWND parent) : fWindow("KorvelVirtualScanner", kStyle, parent) {}

  void Open(const DeviceProfile& profile, UserSettings& settings, bool settingsOnly,
            Answer answer) override {
    QDialog* dialog = fWindow.Dialog();
    if (dialog == nullptr) return;
    // Set before BuildForm, which reads the settings through this pointer.
    fSettings = &settings;
    fAnswer = std::move(answer);
    fSettingsOnly = settingsOnly;
    auto* layout = new QVBoxLayout(dialog);
    fScroll = new korvel::qtwin::FormScrollArea(dialog);
    layout->addWidget(fScroll);
    fProgress = new QProgressBar(dialog);
    fProgress->setRange(0, 0);  // the source does not know how far along it is
    fProgress->setTextVisible(false);
    fProgress->hide();
    layout->addWidget(fProgress);
    const auto [confirm, buttons] = korvel::qtwin::MakeScanButtons(
        dialog, settingsOnly, [this] { Confirm(); }, [this] { fAnswer(DialogAction::cancel); });
    fConfirm = confirm;
    layout->addLayout(buttons);
    BuildForm();
    dialog->setMinimumWidth(320);
    // Shown last, when the form and the buttons are in place.
    fWindow.Show(profile.productName);
  }

  void TransfersEnded() override {
    // Still null when Open gave up for want of a dialog.
    if (fProgress == nullptr || fWindow.Dialog() == nullptr) return;
    fProgress->hide();
    fConfirm->setEnabled(true);
    BuildForm();
  }

 private:
  void Confirm() {
    // No transfers follow in settings-only mode, so the button stays enabled and the progress bar
    // hidden.
    if (fSettingsOnly) {
      fAnswer(DialogAction::ok);
      return;
    }
    // The button and bar change before the answer goes out, so that a TransfersEnded arriving
    // during that call has the last word.
    fConfirm->setEnabled(false);
    fProgress->show();
    fAnswer(DialogAction::scan);
  }

  // The form from the settings as they stand: a change to one may change
  // what the others take (a mode its depths, the feeder the area).
  void BuildForm() {
    // Replacing the form can make editors emit signals, for example when one loses the focus.
    // While this flag is set, their handlers leave the settings alone and do not start a second
    // build.
    fBuilding = true;
    // Must be read before the old form is taken out, as the focus goes with it.
    const QString focused = FocusedEditor();
    // takeWidget hands over ownership. The rebuild is often started by a signal from an editor on
    // the old form, so deleting that form at once would destroy the sender while its signal is
    // still being delivered.
    if (QWidget* old = fScroll->takeWidget()) old->deleteLater();
    fForm = new QWidget;
    auto* column = new QVBoxLayout(fForm);
    std::map<std::string, QFormLayout*> groups;
    // Makes a group's box on first use, so the boxes stand in the order in which their groups
    // first appear, not in the map's alphabetical order.
    const auto rowsOf = [&](const std::string& group) {
      QFormLayout*& rows = groups[group];
      if (rows == nullptr) {
        auto* box = new QGroupBox(QString::fromStdString(group), fForm);
        rows = new QFormLayout(box);
        column->addWidget(box);
      }
      return rows;
    };
    for (const UserSetting& setting : fSettings->All()) {
      QWidget* editor = MakeEditor(setting);
      // The name is how the matching editor is found again after a rebuild, when the old widget is
      // gone.
      editor->setObjectName(QString::fromStdString(setting.name));
      rowsOf(setting.group)->addRow(QString::fromStdString(setting.label), editor);
    }
    AddFrame(*rowsOf("Area"));
    if (fSettings->KeepsCustomText()) {
      auto* line = new QLineEdit(QString::fromStdString(fSettings->CustomText()), fForm);
      line->setObjectName("custom-text");
      QObject::connect(line, &QLineEdit::editingFinished, line, [this, line] {
        // The text is stored without a rebuild, since no other editor shows it.
        if (!fBuilding) fSettings->SetCustomText(line->text().toStdString());
      });
      rowsOf("Device")->addRow("Custom text", line);
    }
    column->addStretch();
    fScroll->setWidget(fForm);
    // The user goes on where the change left the focus.
    if (QWidget* editor = focused.isEmpty() ? nullptr : fForm->findChild<QWidget*>(focused)) {
      editor->setFocus();
    }
    fBuilding = false;
  }

  // The name of the form's editor that has the focus (or holds the widget
  // that has it, as a spin box its line); empty when none has.
  QString FocusedEditor() const {
    // Climbs from the focused widget to the one placed directly in a group box: from a spin box's
    // inner line edit the first step up is the spin box, whose name is returned. From a button
    // outside the form it runs up to the top and finds nothing.
    for (const QWidget* w = QApplication::focusWidget(); w != nullptr && w != fForm;
         w = w->parentWidget()) {
      if (qobject_cast<const QGroupBox*>(w->parentWidget()) != nullptr) return w->objectName();
    }
    return {};
  }

  QWidget* MakeEditor(const UserSetting& setting) {
    const uint16_t cap = setting.cap;
    const double current = setting.current;
    if (setting.shape == Shape::enumeration) {
      auto* combo = new QComboBox(fForm);
      for (const double value : setting.choices.items) {
        // The number travels as item data, so the handler never has to parse the displayed text.
        combo->addItem(QString::fromStdString(ValueText(cap, value)), value);
        if (value == setting.current) combo->setCurrentIndex(combo->count() - 1);
      }
      // activated fires only when the user picks an entry, not when setCurrentIndex is called.
      QObject::connect(combo, &QComboBox::activated, combo, [this, cap, current, combo](int at) {
        Change(cap, current, combo->itemData(at).toDouble());
      });
      return combo;
    }
    if (setting.shape == Shape::range) {
      const korvel::source::Choices& range = setting.choices;
      auto* spin = new QDoubleSpinBox(fForm);
      // A range from 50 in steps of 1 shows no decimals; one from 0 in steps of 0.5 shows two.
      spin->setDecimals(Whole(range.minValue) && Whole(range.stepSize) ? 0 : 2);
      spin->setRange(range.minValue, range.maxValue);
      if (range.stepSize > 0) spin->setSingleStep(range.stepSize);
      spin->setValue(setting.current);
      // Waits for Enter or loss of focus; reacting to each keystroke would rebuild the form while
      // a number is half typed.
      QObject::connect(spin, &QDoubleSpinBox::editingFinished, spin,
                       [this, cap, current, spin] { Change(cap, current, spin->value()); });
      return spin;
    }
    // Any shape other than an enumeration or a range is treated as on or off, with nonzero as on.
    auto* box = new QCheckBox(fForm);
    box->setChecked(setting.current != 0);
    QObject::connect(box, &QCheckBox::toggled, box,
                     [this, cap, current](bool on) { Change(cap, current, on ? 1 : 0); });
    return box;
  }

  // The frame's edges in inches, each kept inside the scan area.
  void AddFrame(QFormLayout& rows) {
    const Frame frame = fSettings->CurrentFrame();
    const std::array<std::pair<const char*, Fixed>, 4> edges{{{"Left", frame.left},
                                                              {"Top", frame.top},
                                                              {"Right", frame.right},
                                                              {"Bottom", frame.bottom}}};
    std::array<QDoubleSpinBox*, 4> spins{};
    for (size_t i = 0; i < edges.size(); ++i) {
      spins[i] = new QDoubleSpinBox(fForm);
      spins[i]->setDecimals(2);
      spins[i]->setRange(0, 1000);
      spins[i]->setSingleStep(0.1);
      spins[i]->setSuffix(" in");
      spins[i]->setValue(edges[i].second.ToDouble());
      spins[i]->setObjectName(QString("frame-") + QString(edges[i].first).toLower());
      rows.addRow(edges[i].first, spins[i]);
    }
    // Connected in a second loop because each handler copies the whole array and reads all four
    // edges; in the first loop the later pointers would still be null.
    for (QDoubleSpinBox* spin : spins) {
      QObject::connect(spin, &QDoubleSpinBox::editingFinished, spin, [this, spins, frame] {
        const Frame wanted{
            Fixed::FromDouble(spins[0]->value()), Fixed::FromDouble(spins[1]->value()),
            Fixed::FromDouble(spins[2]->value()), Fixed::FromDouble(spins[3]->value())};
        if (fBuilding || wanted == frame) return;
        fSettings->SetFrame(wanted);
        BuildForm();
      });
    }
  }

  // Leaving an editor unchanged (Tab through the form) changes nothing.
  void Change(uint16_t cap, double current, double value) {
    // current is the value the editor was built with. It does not go stale through edits made
    // here, because each applied change replaces the editors.
    if (fBuilding || value == current) return;
    // The rebuild afterwards shows the value the settings now hold, which need not be the one
    // entered.
    fSettings->Set(cap, value);
    BuildForm();
  }

  korvel::qtwin::DialogWindow fWindow;
  // Borrowed from the caller of Open, which keeps it alive longer than the dialog.
  UserSettings* fSettings = nullptr;
  Answer fAnswer;
  bool fSettingsOnly = false;
  bool fBuilding = false;
  // Owned by the dialog.
  korvel::qtwin::FormScrollArea* fScroll = nullptr;
  // Replaced on every rebuild, so no pointer to it or its editors may be kept across BuildForm.
  QWidget* fForm = nullptr;
  QProgressBar* fProgress = nullptr;
  QPushButton* fConfirm = nullptr;
};

}  // namespace

std::unique_ptr<SourceDialog> MakeScanDialog(HWND parent) {
  // Widgets need a running QApplication; on null, MakeSourceDialog falls back to the scripted
  // user.
  if (!korvel::qtwin::GuiRunning()) return nullptr;
  return std::make_unique<ScanDialog>(parent);
}

}  // namespace vscan
