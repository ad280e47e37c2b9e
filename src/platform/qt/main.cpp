// kavsh: the program in a real desktop window.
#include "platform/qt/desktop.h"

int main(int argc, char **argv)
{
    return kavsh_qt::run_desktop(argc, argv, nullptr);
}
