// Roles and names for assistive technology on template 1000, in both interface languages.
#include "fixture.h"

#include "platform/winsys/accessible.h"
#include "resource.h"

namespace {

// Builds the main dialog from its template, without the program around it, and checks what the
// window system tells assistive technology: the role and name of the dialog and its controls, and
// the frame a control stands in. Names come from captions, frame texts and the thread's interface
// language, so the first test sets captions and language before it compares controls with kNames.
// The second test looks only at which frame holds which control.
const DLGTEMPLATE *main_template()
{
    HRSRC r = FindResource(nullptr, MAKEINTRESOURCE(IDD_MAIN), RT_DIALOG);
    HGLOBAL g = r ? LoadResource(nullptr, r) : nullptr;
    return g ? static_cast<const DLGTEMPLATE *>(LockResource(g)) : nullptr;
}

// What one control must report. The role is the same in both languages. The rows show where names
// come from: a field takes its frame's caption, a button with a caption uses that, and one without
// gets a description in the interface language.
struct NameCase {
    int id;
    AccessibleRole role;
    const char *english, *german; // with the program's language texts set
};

// The frame captions and mode texts as the program sets them; the program buttons captionless
// (no program chosen yet), the Edit button of the destination with a program.
const NameCase kNames[] = {
    {IDC_BACKGROUND, AccessibleRole::None, "", ""},
    {IDC_SOURCE_FRAME, AccessibleRole::Group, "KAV source file:", "KAV-Quelldatei:"},
    {IDC_SOURCE, AccessibleRole::Field, "KAV source file:", "KAV-Quelldatei:"},
    {IDC_SOURCE_PICK, AccessibleRole::PushButton, "Choose the source file", "Quelldatei wählen"},
    {IDC_CONVERT, AccessibleRole::PushButton, "Program for converting: choose at first use",
     "Programm zum Konvertieren: bei der ersten Benutzung wählen"},
    {IDC_DEST, AccessibleRole::Field, "Destination file:", "Zieldatei:"},
    {IDC_DEST_PICK, AccessibleRole::PushButton, "Choose the destination file", "Zieldatei wählen"},
    {IDC_DEST_EDIT, AccessibleRole::PushButton, "gedit", "gedit"},
    {IDC_PARAM, AccessibleRole::Field, "Parameter file:", "Parameterdatei:"},
    {IDC_RESULT_EXEC, AccessibleRole::PushButton, "Program for the result file: choose at first use",
     "Programm für die Ergebnisdatei: bei der ersten Benutzung wählen"},
    {IDC_RESULT, AccessibleRole::Field, "Result:", "Ergebnis:"},
    {IDC_FORMAT_FRAME, AccessibleRole::Group, "Format:", "Format:"},
    {IDC_FMT_TVISION, AccessibleRole::RadioButton, "Turbo-Vision", "Turbo-Vision"},
    {IDC_USE_LOG, AccessibleRole::CheckBox, "Logfile", "Logfile"},
    {IDC_USE_TREE, AccessibleRole::CheckBox, "Treefile", "Treefile"},
    {IDC_HYPFILE, AccessibleRole::PushButton, "Hypfile", "Hypfile"},
    {IDC_TESTMODE, AccessibleRole::CheckBox, "Testmode", "Testmodus"},
    {IDC_USE_SYMBOL2, AccessibleRole::CheckBox, "-D", "-D"},
    {IDC_SYMBOL1, AccessibleRole::Field, "Options: -D 1", "Optionen: -D 1"},
    {IDC_SYMBOL2, AccessibleRole::Field, "Options: -D 2", "Optionen: -D 2"},
    {IDC_SYMBOL3, AccessibleRole::Field, "Options: -D 3", "Optionen: -D 3"},
    {IDC_EXIT, AccessibleRole::PushButton, "Exit", "Ende"},
};

TEST_F(WinsysTest, EveryControlOfTheMainDialogHasARoleAndANameInBothLanguages)
{
    // No dialog procedure is given, so nothing fills in the texts the program would set; the test
    // does that by hand below.
    HWND dlg = CreateDialogIndirect(nullptr, main_template(), nullptr, nullptr);
    ASSERT_TRUE(dlg);
    EXPECT_EQ(ws_accessible_role(dlg), AccessibleRole::Dialog);
    EXPECT_EQ(ws_accessible_name(dlg), "KAV-Shell");
    // Emptying these captions makes the buttons fall back to a description, such as the one
    // IDC_CONVERT has in kNames. IDC_DEST_EDIT gets a caption instead, and that caption must then
    // be its name.
    for (int id : {IDC_CONVERT, IDC_SOURCE_EDIT, IDC_DEST_EXEC, IDC_PARAM_EXEC, IDC_PARAM_EDIT,
                   IDC_RESULT_EXEC, IDC_RESULT_EDIT})
        SetDlgItemText(dlg, id, "");
    SetDlgItemText(dlg, IDC_DEST_EDIT, "gedit");
    struct LangText {
        int id;
        const char *english, *german;
    };
    // These must agree with kNames, since names are built from them: "Optionen:" on the frame
    // gives "Optionen: -D 1" for the first symbol field. Captions that are alike in both
    // languages, such as Logfile, stay as the template has them.
    const LangText texts[] = {
        {IDC_SOURCE_FRAME, "KAV source file:", "KAV-Quelldatei:"},
        {IDC_DEST_FRAME, "Destination file:", "Zieldatei:"},
        {IDC_PARAM_FRAME, "Parameter file:", "Parameterdatei:"},
        {IDC_RESULT_FRAME, "Result:", "Ergebnis:"},
        {IDC_OPTIONS_FRAME, "Options:", "Optionen:"},
        {IDC_TESTMODE, "Testmode", "Testmodus"},
        {IDC_EXIT, "Exit", "Ende"},
    };
    // Both languages run on the same dialog, so a name kept from the English round would fail in
    // the German one.
    for (bool german : {false, true}) {
        for (const LangText &t : texts)
            SetDlgItemText(dlg, t.id, german ? t.german : t.english);
        // Changing the captions is not enough: descriptions such as "Choose the source file"
        // follow the thread's language.
        SetThreadUILanguage(german ? LANGID_GERMAN : LANGID_ENGLISH);
        EXPECT_EQ(ws_ui_german(), german);
        for (const NameCase &c : kNames) {
            HWND h = GetDlgItem(dlg, c.id);
            EXPECT_EQ(ws_accessible_role(h), c.role) << c.id;
            EXPECT_EQ(ws_accessible_name(h), german ? c.german : c.english) << c.id;
        }
        // Every control a person can act on has a name.
        for (HWND h : ws_children(dlg)) {
            // This reaches the children that have no row in kNames. Those with role None are
            // passed over, as the background has no name.
            if (ws_accessible_role(h) != AccessibleRole::None) {
                EXPECT_FALSE(ws_accessible_name(h).empty()) << ws_id(h);
            }
        }
    }
    SetThreadUILanguage(LANGID_ENGLISH);
    // The low ten bits of 0x0807 are 0x07, the primary language German, and the bits above give 2
    // for Switzerland. The call answers with the language it settled on, not the one asked for.
    EXPECT_EQ(SetThreadUILanguage(0x0807), LANGID_GERMAN) << "Swiss German is German";
    // The language belongs to the thread and outlives the dialog, so it is put back for tests that
    // run later in the same process.
    SetThreadUILanguage(LANGID_ENGLISH);
}

TEST_F(WinsysTest, ControlsStandInTheSmallestFrameThatHoldsThem)
{
    HWND dlg = CreateDialogIndirect(nullptr, main_template(), nullptr, nullptr);
    ASSERT_TRUE(dlg);
    // A frame of 0 means that the control stands in none. The last row asks this of a frame
    // itself, which must not be reported as its own frame.
    const struct {
        int control, frame;
    } cases[] = {
        {IDC_SOURCE, IDC_SOURCE_FRAME}, {IDC_CONVERT, IDC_SOURCE_FRAME},
        {IDC_FMT_ASCII, IDC_FORMAT_FRAME}, {IDC_FMT_PASCAL, IDC_FORMAT_FRAME},
        {IDC_SYMBOL3, IDC_OPTIONS_FRAME}, {IDC_INFO, 0}, {IDC_EXIT, 0}, {IDC_SOURCE_FRAME, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ws_frame_of(GetDlgItem(dlg, c.control)), c.frame ? GetDlgItem(dlg, c.frame) : nullptr)
            << c.control;
    // The dialog has no frame around it, and asking must answer null.
    EXPECT_EQ(ws_frame_of(dlg), nullptr);
}

} // namespace
