// The string table.
#include "platform/winsys/resources.h"
#include "resource.h"

const StringResource kStringResources[] = {
    {IDS_APPNAME, "KAV-Shell"}, // the window class name and the main window's title
};
const std::size_t kStringResourceCount = sizeof kStringResources / sizeof kStringResources[0];
