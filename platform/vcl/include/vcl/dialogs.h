// The standard file dialogs.
#pragma once

#include <string>

#include "rtl/component.h"

// The standard "save as" dialog: the user picks a folder, a name and a file
// type. Filter is "Description|*.ext;*.ext2|Description|*.ext"; FilterIndex
// counts its types from 1.
class TSaveDialog : public TComponent {
 public:
  using TComponent::TComponent;

  std::string Title() const { return fTitle; }
  void SetTitle(const std::string& v) { fTitle = v; }
  std::string Filter() const { return fFilter; }
  void SetFilter(const std::string& v) { fFilter = v; }
  int32_t FilterIndex() const { return fFilterIndex; }
  void SetFilterIndex(int32_t v) { fFilterIndex = v; }
  std::string InitialDir() const { return fInitialDir; }
  void SetInitialDir(const std::string& v) { fInitialDir = v; }
  std::string FileName() const { return fFileName; }
  void SetFileName(const std::string& v) { fFileName = v; }

  // Modal over the application's forms, run in the platform's loop. True
  // when the user chose a name: FileName is the full path (a name typed
  // without extension gets the chosen type's) and FilterIndex the type of
  // its extension, else the chosen type. The dialog asks before an existing
  // file is replaced.
  bool Execute();

 private:
  std::string fTitle;
  std::string fFilter;
  int32_t fFilterIndex = 1;
  std::string fInitialDir;
  std::string fFileName;
};
