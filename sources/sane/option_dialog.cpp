// The dialog on a running GUI: every option of the device by group, each
// with the editor its type and constraint call for (a spin box for a range,
// a combo box for a list, a check box for a Boolean, a button for a button,
// a line for text and arrays), inactive ones greyed; after each change every
// editor is refreshed from the device, whose other options may have changed
// with it. A progress bar while the transfers run, Scan and Cancel. It is
// modeless: the application's loop, or the engine's, keeps running.
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStringList>
#include <QVBoxLayout>
#include <map>

#include "qtwin/dialog_window.h"
#include "qtwin/form_scroll_area.h"
#include "qtwin/scan_buttons.h"
#include "sources/sane/dialog.h"
#include "win/window.h"

namespace ksane {
namespace {

// A caption and a dialog frame, so that a centring hook takes it for a dialog.
constexpr DWORD kStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU;

// A fixed option keeps its number as a scaled word, so 98304 reads as 1.5; other words are the
// number itself.
double Number(const OptionInfo& o, SANE_Word w) {
  return o.type == SANE_TYPE_FIXED ? FromFixed(w) : w;
}
// The reverse of Number. For an integer option the cast drops the fraction, so 2.7 typed into an
// array becomes 2.
SANE_Word Word(const OptionInfo& o, double v) {
  return o.type == SANE_TYPE_FIXED ? ToFixed(v) : static_cast<SANE_Word>(v);
}
QString NumberText(const OptionInfo& o, SANE_Word w) { return QString::number(Number(o, w)); }

// Each editor writes its option through OptionSet and then calls AfterSet, which reloads all the
// editors from the device; the widgets hold no settings of their own. The user's decision leaves
// through fAnswer, and Progress and TransfersEnded bring the state of the scan back in.
class OptionDialog final : public SourceDialog {
 public:
  explicit OptionDialog(HWND parent) : fWindow("KorvelSaneSource", kStyle, parent) {}

  // Keeps a pointer to options, which must therefore outlive the dialog's use. The scroll area and
  // fOptions have to be set before BuildEditors, which uses both.
  void Open(const std::string& title, OptionSet& options, bool settingsOnly,
            Answer answer) override {
    QDialog* dialog = fWindow.Dialog();
    // fProgress is then still null, which Progress and TransfersEnded test for.
    if (dialog == nullptr) return;
    fOptions = &options;
    fAnswer = std::move(answer);
    fSettingsOnly = settingsOnly;
    auto* layout = new QVBoxLayout(dialog);
    fScroll = new korvel::qtwin::FormScrollArea(dialog);
    layout->addWidget(fScroll);
    fProgress = new QProgressBar(dialog);
    // A range of 0 to 0 makes Qt show a busy bar without a percentage.
    fProgress->setRange(0, 0);
    fProgress->hide();
    layout->addWidget(fProgress);
    const auto [confirm, buttons] = korvel::qtwin::MakeScanButtons(
        dialog, settingsOnly, [this] { Confirm(); }, [this] { fAnswer(DialogAction::cancel); });
    fConfirm = confirm;
    layout->addLayout(buttons);
    BuildEditors();
    fWindow.Show(title);
  }

  void Progress(int32_t rows, int32_t total) override {
    // The bar belongs to the dialog, so its pointer is of use only while the dialog exists.
    if (fProgress == nullptr || fWindow.Dialog() == nullptr) return;
    if (total > 0) {
      fProgress->setRange(0, total);
      // QProgressBar ignores a value outside its range; min keeps the bar full when more rows than
      // announced arrive.
      fProgress->setValue(std::min(rows, total));
    } else {
      // Without a known total, as for a page of unknown length, the bar just shows activity.
      fProgress->setRange(0, 0);
    }
  }

  void TransfersEnded() override {
    if (fProgress == nullptr || fWindow.Dialog() == nullptr) return;
    fProgress->hide();
    // Undoes what Confirm did for a scan, so that the user can start another from the same dialog.
    fConfirm->setEnabled(true);
    Refresh();
  }

 private:
  // What Refresh needs of an option's editor. load is empty for a button, which has no value to
  // show.
  struct Editor {
    QWidget* widget = nullptr;
    std::function<void()> load;  // shows the device's value
  };

  void Confirm() {
    if (fSettingsOnly) {
      fAnswer(DialogAction::ok);
      return;
    }
    // Disabled until TransfersEnded, so that a second click cannot ask for another scan meanwhile.
    // All this is set before fAnswer, as a TransfersEnded arriving from within that call would
    // otherwise be overwritten.
    fConfirm->setEnabled(false);
    fProgress->setRange(0, 0);
    fProgress->show();
    fAnswer(DialogAction::scan);
  }

  // The form from the descriptors, one group box per group.
  void BuildEditors() {
    // The entries point to widgets of the form about to go, so they must not outlast it.
    fEditors.clear();
    // The old form may hold the editor whose change asked for the new one.
    if (QWidget* old = fScroll->takeWidget()) old->deleteLater();
    // Set before the loop, because MakeEditor makes its widgets children of fForm.
    fForm = new QWidget;
    auto* column = new QVBoxLayout(fForm);
    QFormLayout* rows = nullptr;
    for (const OptionInfo& option : fOptions->All()) {
      // A group option opens a new box and has no row itself. Options listed before the first
      // group go into a box titled "Options".
      if (option.type == SANE_TYPE_GROUP || rows == nullptr) {
        auto* box =
            new QGroupBox(option.type == SANE_TYPE_GROUP ? QString::fromStdString(option.title)
                                                         : QString("Options"),
                          fForm);
        rows = new QFormLayout(box);
        column->addWidget(box);
        if (option.type == SANE_TYPE_GROUP) continue;
      }
      Editor editor = MakeEditor(option);
      if (editor.widget == nullptr) continue;
      editor.widget->setToolTip(QString::fromStdString(option.description));
      editor.widget->setObjectName(QString::fromStdString(option.name));
      rows->addRow(
          option.type == SANE_TYPE_BUTTON ? QString() : QString::fromStdString(option.title),
          editor.widget);
      // Filed under the option's index, by which Refresh finds the editor again after the
      // descriptors were reloaded.
      fEditors[option.index] = std::move(editor);
    }
    column->addStretch();
    fScroll->setWidget(fForm);
    // Must precede Refresh, which compares the number of options with fCount and would otherwise
    // call BuildEditors again without end.
    fCount = fOptions->All().size();
    Refresh();
  }

  // After a change: the form again when the options came and went, else
  // each editor's value and state.
  void Refresh() {
    // A changed number of options is the sign for a rebuild; with the same number the widgets stay
    // and are reloaded.
    if (fOptions->All().size() != fCount) {
      BuildEditors();
      return;
    }
    for (const OptionInfo& option : fOptions->All()) {
      const auto found = fEditors.find(option.index);
      if (found == fEditors.end()) continue;
      found->second.widget->setEnabled(option.Settable());
      if (found->second.load && option.Readable()) {
        // Loading a value must not count as a change by the user: setChecked emits toggled, whose
        // handler would write to the device and refresh again from inside this loop.
        QSignalBlocker block(found->second.widget);
        found->second.load();
      }
    }
  }

  void AfterSet() { Refresh(); }

  Editor MakeEditor(const OptionInfo& option) {
    // The handlers outlive the descriptor passed in, so they capture copies of its name and index
    // rather than the reference.
    const std::string name = option.name;
    const SANE_Int index = option.index;
    // The descriptor as it stands: a reload replaces them all.
    const auto current = [this, index]() -> const OptionInfo* {
      for (const OptionInfo& o : fOptions->All())
        if (o.index == index) return &o;
      // The option is gone after a reload; callers then leave the widget and the device as they
      // are.
      return nullptr;
    };
    if (option.type == SANE_TYPE_BUTTON) {
      auto* button = new QPushButton(QString::fromStdString(option.title), fForm);
      // The button is also the context object, so the connection ends with it. AfterSet may
      // replace the form while this handler runs, which is why the old form is deleted later and
      // not at once.
      QObject::connect(button, &QPushButton::clicked, button, [this, name] {
        fOptions->Press(name);
        AfterSet();
      });
      return {button, nullptr};
    }
    if (option.type == SANE_TYPE_BOOL) {
      auto* box = new QCheckBox(fForm);
      QObject::connect(box, &QCheckBox::toggled, box, [this, name](bool on) {
        fOptions->SetWord(name, on ? SANE_TRUE : SANE_FALSE);
        AfterSet();
      });
      return {box, [this, box, current] {
                // A value that cannot be read shows as unchecked.
                if (const OptionInfo* o = current())
                  box->setChecked(fOptions->Word(*o).value_or(0) != 0);
              }};
    }
    if (option.type == SANE_TYPE_STRING && option.constraint == SANE_CONSTRAINT_STRING_LIST) {
      auto* combo = new QComboBox(fForm);
      for (const std::string& s : option.strings) combo->addItem(QString::fromStdString(s));
      // textActivated comes from the user's choice alone, not from the setCurrentText by which
      // load shows the value.
      QObject::connect(combo, &QComboBox::textActivated, combo, [this, name](const QString& text) {
        fOptions->SetText(name, text.toStdString());
        AfterSet();
      });
      return {combo, [this, combo, current] {
                if (const OptionInfo* o = current())
                  combo->setCurrentText(QString::fromStdString(fOptions->Text(*o).value_or("")));
              }};
    }
    if (option.type == SANE_TYPE_STRING) {
      auto* line = new QLineEdit(fForm);
      // Written on Enter or on leaving the field, so a half-typed text does not reach the device.
      QObject::connect(line, &QLineEdit::editingFinished, line, [this, name, line] {
        fOptions->SetText(name, line->text().toStdString());
        AfterSet();
      });
      return {line, [this, line, current] {
                if (const OptionInfo* o = current())
                  line->setText(QString::fromStdString(fOptions->Text(*o).value_or("")));
              }};
    }
    // Buttons, Booleans and strings have returned by now, so size counts words: 4 bytes are one
    // number, 12 bytes an array of three. The test precedes the word list because a combo box
    // could set just one of the numbers.
    if (option.WordCount() > 1) return ArrayEditor(option, current);
    if (option.constraint == SANE_CONSTRAINT_WORD_LIST) {
      auto* combo = new QComboBox(fForm);
      // Each item carries the raw word as its data, so the choice goes back to the device exactly,
      // without reading the rounded text.
      for (const SANE_Word w : option.words) combo->addItem(NumberText(option, w), w);
      QObject::connect(combo, &QComboBox::activated, combo, [this, name, combo](int at) {
        fOptions->SetWord(name, combo->itemData(at).toInt());
        AfterSet();
      });
      return {combo, [this, combo, current] {
                if (const OptionInfo* o = current()) {
                  const int at = combo->findData(fOptions->Word(*o).value_or(0));
                  // A value that is not in the list leaves the selection as it was.
                  if (at >= 0) combo->setCurrentIndex(at);
                }
              }};
    }
    auto* spin = new QDoubleSpinBox(fForm);
    spin->setDecimals(option.type == SANE_TYPE_FIXED ? 2 : 0);
    if (option.constraint == SANE_CONSTRAINT_RANGE) {
      // Range and step are words of the option's type and need the same conversion as its value. A
      // quant of 0 means no fixed step, and the spin box keeps its own.
      spin->setRange(Number(option, option.range.min), Number(option, option.range.max));
      if (option.range.quant > 0) spin->setSingleStep(Number(option, option.range.quant));
    } else {
      // Without a constraint the box would keep Qt's default range of 0 to 99.99 and clamp the
      // device's value to it.
      spin->setRange(-2147483647.0, 2147483647.0);
    }
    QObject::connect(spin, &QDoubleSpinBox::editingFinished, spin, [this, name, spin, current] {
      if (const OptionInfo* o = current()) {
        // Takes the type from the descriptor as it is now, in case a reload changed it since the
        // box was made.
        fOptions->SetWord(name, Word(*o, spin->value()));
        AfterSet();
      }
    });
    return {spin, [this, spin, current] {
              if (const OptionInfo* o = current())
                spin->setValue(Number(*o, fOptions->Word(*o).value_or(0)));
            }};
  }

  // Several numbers: shown and typed as a comma-separated line.
  template <class Current>
  Editor ArrayEditor(const OptionInfo& option, Current current) {
    auto* line = new QLineEdit(fForm);
    const std::string name = option.name;
    QObject::connect(line, &QLineEdit::editingFinished, line, [this, name, line, current] {
      const OptionInfo* o = current();
      if (o == nullptr) return;
      std::vector<SANE_Word> words;
      for (const QString& part : line->text().split(',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const double v = part.trimmed().toDouble(&ok);
        if (ok) words.push_back(Word(*o, v));
      }
      // A line without a single number writes nothing, and the refresh that follows puts the
      // device's values back.
      if (!words.empty()) fOptions->SetWords(name, words);
      AfterSet();
    });
    return {line, [this, line, current] {
              const OptionInfo* o = current();
              if (o == nullptr) return;
              QStringList parts;
              // Values that cannot be read leave the line empty.
              for (const SANE_Word w : fOptions->Words(*o).value_or(std::vector<SANE_Word>{}))
                parts << NumberText(*o, w);
              line->setText(parts.join(", "));
            }};
  }

  korvel::qtwin::DialogWindow fWindow;
  // Not owned; set by Open, and the handlers of all editors reach the device through it.
  OptionSet* fOptions = nullptr;
  Answer fAnswer;
  bool fSettingsOnly = false;
  size_t fCount = 0;
  std::map<SANE_Int, Editor> fEditors;
  // Owned by the dialog.
  korvel::qtwin::FormScrollArea* fScroll = nullptr;
  QWidget* fForm = nullptr;
  QProgressBar* fProgress = nullptr;
  QPushButton* fConfirm = nullptr;
};

}  // namespace

std::unique_ptr<SourceDialog> MakeOptionDialog(HWND parent) {
  return std::make_unique<OptionDialog>(parent);
}

}  // namespace ksane
