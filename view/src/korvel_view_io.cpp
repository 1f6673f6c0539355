// The view's side of its I/O component: creating it, and what the component
// asks of the view.
#include <QMetaObject>

#include "acquire/korvel_io.h"
#include "device_list_dialog.h"
#include "vcl/dispatch.h"
#include "view/korvel_view.h"
#include "view_widget.h"

TKorvelIO& TKorvelView::IO() {
  if (!fIO) {
    fIO = std::make_unique<TKorvelIO>(this);
    fIO->AttachView(*this);
  }
  return *fIO;
}

// The view shows whatever the component left in its image when it is done.
void TKorvelView::IONotify(TKVIONotice notice) {
  if (notice == kvioOperationEnd) Update();
}

// Queued to the view's widget, so the call runs on the GUI thread inside the
// platform's loop; an error it raises goes to the application object.
void TKorvelView::PostToView(std::function<void()> call) {
  QMetaObject::invokeMethod(
      &View(), [this, call = std::move(call)] { vcl::DispatchEvent(this, call); },
      Qt::QueuedConnection);
}

bool TKorvelView::ShowDeviceListDialog(const TKVDeviceList& list, std::string& chosen) {
  return kvview::RunDeviceListDialog(list, Handle(), chosen);
}
