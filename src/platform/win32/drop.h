// Files dropped onto the dialog (it accepts drops): the drop's names as the program takes a
// start's names, one name as it is and several as a document list (kavsh.h), so several go into
// the queue.
#pragma once

#include "platform/win.h"

#include <shellapi.h>
#include <string>

namespace win32 {

// The document text of the drop's names, UTF-8 ("" when it holds none).
std::string dropped_documents(HDROP drop);

} // namespace win32
