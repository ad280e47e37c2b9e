// The string table: the window class name, and every text shown in both interface languages as
// its German form (the ID) and its English form (the ID plus IDS_ENGLISH).
#include "platform/winsys/resources.h"
#include "resource.h"
#include "string_table.h"

// One text in both languages: two entries of the table.
#define TEXT2(id, german, english) {id, german}, {id + IDS_ENGLISH, english}

// Each TEXT2 line puts two entries side by side: IDS_EXIT is 112, so "Ende" gets 112 and "Exit"
// gets 1112. A base ID therefore has to stay below 1000, or it could meet another text's English
// ID. Both forms of a text keep the same placeholders in the same order, as with %u and then %s in
// IDS_LAUNCH_ERROR, because the code filling them in cannot tell the languages apart. Spaces,
// colons and line breaks at the ends belong to the text: "Exit-Code " is made to have a number
// appended. The umlauts must be compiled as UTF-8, which string_table.h promises.
const StringResource kStringResources[] = {
    {IDS_APPNAME, "KAV-Shell"}, // the window class name and the main window's title

    TEXT2(IDS_SOURCE_FRAME, "KAV-Quelldatei:", "KAV source file:"),
    TEXT2(IDS_DEST_FRAME, "Zieldatei:", "Destination file:"),
    TEXT2(IDS_PARAM_FRAME, "Parameterdatei:", "Parameter file:"),
    TEXT2(IDS_RESULT_FRAME, "Ergebnis:", "Result:"),
    TEXT2(IDS_FORMAT_FRAME, "Format:", "Format:"),
    TEXT2(IDS_OPTIONS_FRAME, "Optionen:", "Options:"),
    TEXT2(IDS_VERBOSE, "Statusinfo", "Verbose"),
    TEXT2(IDS_TESTMODE, "Testmodus", "Testmode"),
    TEXT2(IDS_FOLDER, "Verzeichnis", "Folder"),
    TEXT2(IDS_INFO, "Info", "Info"),
    TEXT2(IDS_HELP, "Hilfe", "Help"),
    TEXT2(IDS_LANGUAGE, "Sprache", "Language"),
    TEXT2(IDS_EXIT, "Ende", "Exit"),
    TEXT2(IDS_SETTINGS_NOT_SAVED,
          "Nicht alle Einstellungen konnten in kavsh.ini gespeichert werden.\n"
          "Was nicht gespeichert wurde, ist verloren.",
          "Not all settings could be saved to kavsh.ini.\n"
          "What was not saved is lost."),

    TEXT2(IDS_LAUNCH_ERROR, "Fehler #%u ist beim\nAufruf von WinExec() aufgetreten\n%s",
          "Error #%u appeared\nwhen calling WinExec():\n%s"),
    TEXT2(IDS_NO_SOURCE, "Keine Quelldatei angegeben!", "Source file is missing!"),
    TEXT2(IDS_NO_DEST, "Keine Zieldatei angegeben!", "Destination file is missing!"),
    TEXT2(IDS_FILE_MISSING, "Diese Datei existiert nicht:\n%s", "This file doesn't exist:\n%s"),
    TEXT2(IDS_NAME_TOO_LONG, "Dieser Name ist zu lang und wurde nicht übernommen:\n%s",
          "This name is too long and was not taken:\n%s"),
    TEXT2(IDS_FIELD_TOO_LONG,
          "Dieser Dateiname ist länger als 4095 Bytes, nichts wurde gestartet:\n%s",
          "This file name is longer than 4095 bytes, nothing was started:\n%s"),
    TEXT2(IDS_DERIVED_TOO_LONG,
          "Ein abgeleiteter Dateiname wäre zu lang.\nBitte einen kürzeren Namen wählen.",
          "A derived file name would be too long.\nPlease choose a shorter name."),
    TEXT2(IDS_NAME_QUOTE,
          "Dieser Name enthält ein Anführungszeichen und kann nicht übergeben werden:\n%s",
          "This name holds a double quote and cannot be passed on:\n%s"),
    TEXT2(IDS_OPTIONS_QUOTE, "Diese Optionen enthalten ein einzelnes Anführungszeichen:\n%s",
          "These options hold an unpaired double quote:\n%s"),
    TEXT2(IDS_COMMAND_TOO_LONG,
          "Die Kommandozeile wäre länger als 32767 Bytes.\nEs wurde nichts gestartet.",
          "The command line would be longer than 32767 bytes.\nNothing was started."),
    TEXT2(IDS_DEST_IS_SOURCE,
          "Zieldatei und Quelldatei sind dieselbe Datei.\nKAV würde die Quelldatei überschreiben.",
          "The destination file is the source file.\nKAV would overwrite your source file."),

    TEXT2(IDS_SOURCE_FILTER, "KAV-Dateien (*.k*)|*.k*|Alle Dateien (*.*)|*.*|",
          "KAV Files (*.k*)|*.k*|All Files (*.*)|*.*|"),
    TEXT2(IDS_DEST_FILTER, "Alle Dateien (*.*)|*.*|", "All Files (*.*)|*.*|"),
    TEXT2(IDS_PROGRAM_FILTER,
          "Programme (*.exe;*.pif;*.com;*.bat)|*.exe;*.pif;*.com;*.bat|Alle Dateien (*.*)|*.*|",
          "Programs (*.exe;*.pif;*.com;*.bat)|*.exe;*.pif;*.com;*.bat|All Files (*.*)|*.*|"),
    TEXT2(IDS_PICKER_ERROR, "GetOpenFileName meldete Fehler #%ld",
          "GetOpenFileName returned Error #%ld"),
    TEXT2(IDS_PICKER_ERROR_CAPTION, "WARNUNG", "WARNING"),
    TEXT2(IDS_PICK_SOURCE, "Quelldatei wählen...", "Select KAV source file..."),
    TEXT2(IDS_PICK_DEST, "Zieldatei wählen...", "Select destination file..."),
    TEXT2(IDS_USE_STANDARD_EDITOR,
          "Soll der Standardeditor benutzt werden?\n"
          "Ja: Standardeditor benutzen\n"
          "Nein: Anderen Editor auswählen\n",
          "Do you want to use the standard editor?\n"
          "Yes: use standard editor\n"
          "No: select another editor\n"),
    TEXT2(IDS_HINT_CHOOSE_ANOTHER,
          "Ein anderes Programm lässt sich im Kontextmenü der Schaltfläche "
          "wählen (rechte Maustaste oder Menütaste).",
          "To choose another program, open the button's context menu "
          "(right mouse button or menu key)."),
    TEXT2(IDS_SECOND_RUN,
          "Der vorige KAV-Lauf auf\n%s\nläuft noch. Zwei Läufe, die dieselbe "
          "Datei schreiben, zerstören sie.\n\nTrotzdem noch einen starten?",
          "The previous KAV run on\n%s\nis still running. Two runs writing "
          "the same file corrupt it.\n\nStart another one anyway?"),
    TEXT2(IDS_PICK_CONVERTER, "Auswählen von KAV386.EXE", "Select KAV386.EXE"),
    TEXT2(IDS_TOO_MANY_FILES, "Zu viele Dateien auf einmal gewählt.", "Too many files chosen at once."),

    TEXT2(IDS_NO_DRIVE, "Konnte Laufwerk nicht setzen!", "Couldn't set drive!"),
    TEXT2(IDS_NO_DIRECTORY, "Verzeichnis konnte nicht angelegt werden!",
          "Couldn't make directory!"),
    TEXT2(IDS_MAKE_DIRECTORY,
          "Das Verzeichnis der Zieldatei existiert nicht.\n"
          "Damit KAV keinen Fehler meldet, muß es angelegt werden.\n"
          "Soll das Verzeichnis jetzt angelegt werden?",
          "The destination folder doesn't exist.\n"
          "You have to create it to convert your source file.\n"
          "Do you want to create the folder now?"),

    TEXT2(IDS_PICK_DEST_PROGRAM, "Programm für die Zieldatei auswählen",
          "Select program for destination file"),
    TEXT2(IDS_PICK_PARAM_PROGRAM, "Programm für die Parameterdatei auswählen",
          "Select program for parameter file"),
    TEXT2(IDS_PICK_RESULT_PROGRAM, "Programm für die Ergebnisdatei auswählen",
          "Select program for result file"),
    TEXT2(IDS_PICK_DEST_EDITOR, "Editor für die Zieldatei auswählen",
          "Select editor for destination file"),
    TEXT2(IDS_PICK_PARAM_EDITOR, "Editor für die Parameterdatei auswählen",
          "Select editor for parameter file"),
    TEXT2(IDS_PICK_RESULT_EDITOR, "Editor für die Ergebnisdatei auswählen",
          "Select editor for result file"),
    TEXT2(IDS_PICK_STD_EDITOR, "Editor für KAV-Dateien auswählen", "Select editor for KAV files"),

    TEXT2(IDS_TIP_FIRST_USE, "fragt bei der ersten Benutzung nach einem Programm",
          "asks for a program at first use"),
    TEXT2(IDS_TIP_NO_FILE, "(noch keine Datei)", "(no file yet)"),
    TEXT2(IDS_TIP_REFUSED, "(diese Befehlszeile würde abgelehnt)",
          "(this command line would be refused)"),
    TEXT2(IDS_TIP_FOLDER, "Ordner:", "Folder:"),
    TEXT2(IDS_TIP_DEST_IS_SOURCE, "(Zieldatei und Quelldatei sind dieselbe Datei)",
          "(the destination file is the source file)"),
    TEXT2(IDS_TIP_NAME_QUOTED, "(ein Name enthält ein Anführungszeichen)",
          "(a name holds a double quote)"),
    TEXT2(IDS_TIP_OPTIONS_UNPAIRED, "(die Optionen enthalten ein einzelnes Anführungszeichen)",
          "(the options hold an unpaired double quote)"),
    TEXT2(IDS_TIP_PROGRAM_BLANK, "(kein Programmname)", "(no program name)"),

    TEXT2(IDS_NO_RESOURCE, "Fehler:\nRessource konnte nicht geladen werden!",
          "Error:\nCouldn't load resource!"),
    TEXT2(IDS_NO_LOCK, "Fehler:\nRessource konnte nicht gesperrt werden",
          "Error:\nCouldn't lock resource"),
    TEXT2(IDS_NO_DIALOG, "Fehler:\nNichtmodaler Dialog konnte nicht angelegt werden",
          "Error:\nCouldn't create modeless dialog"),

    TEXT2(IDS_QUEUE_NOT_ADDED, "Nicht in die Warteschlange aufgenommen:", "Not added to the queue:"),
    TEXT2(IDS_QUEUE_SOURCE_MISSING, "die Quelldatei fehlt", "the source file is missing"),
    TEXT2(IDS_QUEUE_DEST_IS_SOURCE, "Zieldatei und Quelldatei sind dieselbe Datei",
          "the destination file is the source file"),
    TEXT2(IDS_QUEUE_NAME_QUOTED, "ein Name enthält ein Anführungszeichen",
          "a name holds a double quote"),
    TEXT2(IDS_QUEUE_OPTIONS_UNPAIRED, "die Optionen enthalten ein einzelnes Anführungszeichen",
          "the options hold an unpaired double quote"),
    TEXT2(IDS_QUEUE_NO_CONVERTER, "kein Konverter gewählt", "no converter chosen"),
    TEXT2(IDS_QUEUE_TOO_LONG, "der Name oder die Befehlszeile ist zu lang",
          "the name or the command line is too long"),
    TEXT2(IDS_QUEUE_NAME_TOO_LONG, "der Name ist zu lang", "the name is too long"),
    TEXT2(IDS_QUEUE_DEST_TAKEN, "%s ist schon das Ziel eines wartenden oder laufenden Auftrags",
          "%s is already the destination of a waiting or running item"),
    TEXT2(IDS_QUEUE_FULL, "die Warteschlange ist voll", "the queue is full"),

    TEXT2(IDS_WINEXEC_REASON + 0, "Zuwenig freier Speicher.", "Not enough free memory."),
    TEXT2(IDS_WINEXEC_REASON + 1, "", ""),
    TEXT2(IDS_WINEXEC_REASON + 2, "Datei nicht gefunden.", "File not found."),
    TEXT2(IDS_WINEXEC_REASON + 3, "Pfad nicht gefunden.", "Path not found."),
    TEXT2(IDS_WINEXEC_REASON + 4, "", ""),
    TEXT2(IDS_WINEXEC_REASON + 5, "Versuch, eine Task dynamisch zu beenden.",
          "Attempt to end a task dynamically."),
    TEXT2(IDS_WINEXEC_REASON + 6, "Bibliothek erfordert getrennte Datensegmente für jede Task.",
          "Library requires separate data segments for each task."),
    TEXT2(IDS_WINEXEC_REASON + 7, "", ""),
    TEXT2(IDS_WINEXEC_REASON + 8, "", ""),
    TEXT2(IDS_WINEXEC_REASON + 9, "", ""),
    TEXT2(IDS_WINEXEC_REASON + 10, "Falsche Windows-Version.", "Wrong Windows version."),
    TEXT2(IDS_WINEXEC_REASON + 11, "Ungültige .EXE-Datei.", "Invalid .EXE file."),
    TEXT2(IDS_WINEXEC_REASON + 12, "OS/2-Anwendung.", "OS/2 application."),
    TEXT2(IDS_WINEXEC_REASON + 13, "DOS 4.0-Anwendung.", "DOS 4.0 application."),
    TEXT2(IDS_WINEXEC_REASON + 14, "Unbekannter .EXE-Typ", "Unknown .EXE type"),

    TEXT2(IDS_RUNS_OPEN_FOLDER, "Protokollordner öffnen", "Open record folder"),
    TEXT2(IDS_RUNS_TIME, "Zeit", "Time"),
    TEXT2(IDS_RUNS_PROGRAM, "Programm", "Program"),
    TEXT2(IDS_RUNS_FILE, "Datei", "File"),
    TEXT2(IDS_RUNS_STATUS, "Status", "Status"),
    TEXT2(IDS_RUNS_DURATION, "Dauer", "Duration"),
    TEXT2(IDS_RUN_COMMAND_LINE, "Kommandozeile: ", "Command line: "),
    TEXT2(IDS_RUN_FOLDER, "Ordner: ", "Folder: "),
    TEXT2(IDS_RUN_OUTPUT_IN, "Ausgabe in: ", "Output in: "),
    TEXT2(IDS_RUN_NOT_KEPT, "(Ausgabe nicht aufgezeichnet: zu viele laufende Programme)\n",
          "(output not kept: too many programs running)\n"),
    TEXT2(IDS_RUNS_BUTTON, "Läufe…", "Runs…"),
    TEXT2(IDS_RUN_FAILED_NOTICE, "KAV-Lauf fehlgeschlagen", "KAV run failed"),
    TEXT2(IDS_RUN_RUNNING, "läuft seit %1 s", "running %1 s"),
    TEXT2(IDS_RUN_FINISHED, "fertig nach %1 s", "finished in %1 s"),
    TEXT2(IDS_RUN_FAILED, "fehlgeschlagen: %1", "failed: %1"),
    TEXT2(IDS_RUN_NOT_STARTED, "konnte nicht starten: %1", "could not start: %1"),
    TEXT2(IDS_RUNS_WINDOW, "Läufe", "Runs"),
    TEXT2(IDS_RUNS_AGAIN, "Erneut starten", "Run again"),
    TEXT2(IDS_RUNS_COPY, "Kommandozeile kopieren", "Copy command line"),
    TEXT2(IDS_RUNS_CLOSE, "Schließen", "Close"),
    TEXT2(IDS_RUN_STDERR_RED, "(Standardfehler in Rot)\n", "(standard error in red)\n"),

    TEXT2(IDS_REASON_EXIT_CODE, "Exit-Code ", "exit code "),
    TEXT2(IDS_REASON_SIGNAL, "Signal ", "signal "),
    TEXT2(IDS_REASON_TOO_MANY_PROCESSES, "zu viele laufende Prozesse", "too many processes"),
    TEXT2(IDS_REASON_NO_MEMORY, "zu wenig Speicher", "out of memory"),
    TEXT2(IDS_REASON_TOO_MANY_FILES, "zu viele offene Dateien", "too many open files"),
    TEXT2(IDS_REASON_NOT_ALLOWED, "keine Erlaubnis zum Ausführen", "not allowed to run"),
    TEXT2(IDS_REASON_TOO_LONG, "Kommandozeile zu lang", "command line too long"),
    TEXT2(IDS_REASON_BEING_WRITTEN, "Datei wird gerade geschrieben", "file is being written"),
    TEXT2(IDS_REASON_FILE_NOT_FOUND, "Datei nicht gefunden", "file not found"),
    TEXT2(IDS_REASON_PATH_NOT_FOUND, "Pfad nicht gefunden", "path not found"),
    TEXT2(IDS_REASON_NOT_A_PROGRAM, "kein Programm", "not a program"),

    TEXT2(IDS_TOOL_CHOOSE_ANOTHER, "Anderes Programm wählen…", "Choose another program…"),
    TEXT2(IDS_TOOL_USE_NONE, "Kein Programm verwenden", "Use no program"),
    TEXT2(IDS_UNDECODABLE_NAMES, "Namen, die kein UTF-8 sind:", "Names that are not UTF-8:"),
    TEXT2(IDS_PICK_FOLDER_NOT_FOUND, "Ordner nicht gefunden:\n", "Folder not found:\n"),
    TEXT2(IDS_PICK_FILE_NOT_FOUND, "Datei nicht gefunden:\n", "File not found:\n"),
    TEXT2(IDS_PICK_NOT_A_PROGRAM, "Diese Datei ist kein Programm, das Sie ausführen dürfen:\n",
          "This file is no program you may run:\n"),
    TEXT2(IDS_HELP_NO_VIEWER,
          "Die Hilfeseite %1 konnte nicht geöffnet werden: Der Desktop hat kein Programm, "
          "das sie anzeigt.",
          "The help page %1 could not be opened: the desktop has no viewer for it."),
    TEXT2(IDS_HELP_NOT_FOUND, "Die Hilfeseite %1 wurde nicht gefunden.\nGesucht wurde in:\n%2",
          "The help page %1 was not found.\nIt was looked for in:\n%2"),

    TEXT2(IDS_PURPOSE_SOURCE_PICK, "Quelldatei wählen", "Choose the source file"),
    TEXT2(IDS_PURPOSE_DEST_PICK, "Zieldatei wählen", "Choose the destination file"),
    TEXT2(IDS_PURPOSE_CONVERT, "Programm zum Konvertieren", "Program for converting"),
    TEXT2(IDS_PURPOSE_SOURCE_EDIT, "Programm zum Bearbeiten der Quelldatei",
          "Program for editing the source file"),
    TEXT2(IDS_PURPOSE_DEST_EXEC, "Programm für die Zieldatei", "Program for the destination file"),
    TEXT2(IDS_PURPOSE_DEST_EDIT, "Programm zum Bearbeiten der Zieldatei",
          "Program for editing the destination file"),
    TEXT2(IDS_PURPOSE_PARAM_EXEC, "Programm für die Parameterdatei",
          "Program for the parameter file"),
    TEXT2(IDS_PURPOSE_PARAM_EDIT, "Programm zum Bearbeiten der Parameterdatei",
          "Program for editing the parameter file"),
    TEXT2(IDS_PURPOSE_RESULT_EXEC, "Programm für die Ergebnisdatei", "Program for the result file"),
    TEXT2(IDS_PURPOSE_RESULT_EDIT, "Programm zum Bearbeiten der Ergebnisdatei",
          "Program for editing the result file"),
    TEXT2(IDS_PURPOSE_FIRST_USE, ": bei der ersten Benutzung wählen", ": choose at first use"),
    TEXT2(IDS_SHOWN_CONVERTER, "Konverter…", "Converter…"),
    TEXT2(IDS_SHOWN_EDITOR, "Editor…", "Editor…"),
    TEXT2(IDS_SHOWN_PROGRAM, "Programm…", "Program…"),

    TEXT2(IDS_QUEUE_WAITING, "wartet", "waiting"),
    TEXT2(IDS_QUEUE_RUNNING, "läuft", "running"),
    TEXT2(IDS_QUEUE_STOPPING, "wird angehalten", "stopping"),
    TEXT2(IDS_QUEUE_DONE, "erledigt", "done"),
    TEXT2(IDS_QUEUE_FAILED, "fehlgeschlagen", "failed"),
    TEXT2(IDS_QUEUE_STOPPED, "angehalten", "stopped"),
    TEXT2(IDS_QUEUE_INTERRUPTED, "unterbrochen", "interrupted"),
    TEXT2(IDS_QUEUE_OF, "von", "of"),
    TEXT2(IDS_QUEUE_WINDOW, "KAV Shell – Warteschlange", "KAV Shell – Queue"),
    TEXT2(IDS_QUEUE_START, "&Start", "&Start"),
    TEXT2(IDS_QUEUE_STOP, "Ab&brechen", "S&top"),
    TEXT2(IDS_QUEUE_SKIP, "Über&springen", "S&kip"),
    TEXT2(IDS_QUEUE_RETRY, "&Wiederholen", "&Retry"),
    TEXT2(IDS_QUEUE_REMOVE, "&Entfernen", "Re&move"),
    TEXT2(IDS_QUEUE_RETRY_FAILED, "&Fehlgeschlagene wiederholen", "Retry &failed"),
    TEXT2(IDS_QUEUE_ADD_FORMATS, "In Formaten &hinzufügen…", "A&dd in formats…"),
    TEXT2(IDS_QUEUE_AT_ONCE, "&Gleichzeitig:", "&At once:"),
    TEXT2(IDS_QUEUE_AT_ONCE_PURPOSE, "Gleichzeitig laufende Aufträge", "Items run at once"),
    TEXT2(IDS_QUEUE_ITEMS, "Aufträge der Warteschlange", "Queue items"),
    TEXT2(IDS_QUEUE_SOURCE, "Quelle", "Source"),
    TEXT2(IDS_QUEUE_FORMAT, "Format", "Format"),
    TEXT2(IDS_QUEUE_DEST, "Ziel", "Destination"),
    TEXT2(IDS_QUEUE_STATE, "Status", "State"),
    TEXT2(IDS_QUEUE_PROGRESS_PURPOSE, "Fortschritt: ", "Progress: "),
    TEXT2(IDS_QUEUE_FORMATS_WINDOW, "In Formaten hinzufügen", "Add in formats"),
    TEXT2(IDS_QUEUE_FORMATS, "Formate", "Formats"),
    TEXT2(IDS_QUEUE_BUTTON, "Warteschlange…", "Queue…"),
    TEXT2(IDS_QUEUE_PROGRESS, "Warteschlange %1 — ", "Queue %1 — "),
    TEXT2(IDS_QUEUE_END, "Warteschlange: ", "Queue: "),
    TEXT2(IDS_QUEUE_NOTICE, "KAV-Warteschlange", "KAV queue"),
};
#undef TEXT2
// Counts entries, not texts: a TEXT2 line adds two and the single IDS_APPNAME line one, so that
// line and the first TEXT2 line alone would give 3. The array has no closing marker, which makes
// this number the bound for string_resource's loop and for any other reader of the table. It has
// to stand below the array, whose length is known only once its initialiser is complete, and it
// needs no care when texts are added or removed.
const std::size_t kStringResourceCount = sizeof kStringResources / sizeof kStringResources[0];

// Looks the number up exactly as given and knows nothing of languages: for a two-language text,
// the plain ID yields the German form, and the caller adds IDS_ENGLISH for the English one or
// leaves that to string_in_language. The returned pointer leads into constant data that lasts as
// long as the program, so the caller neither frees nor changes it and may keep it. Placeholders
// such as %s or %1 come back as they stand; filling them in is the caller's part.
const char *string_resource(unsigned id)
{
    // A plain search from the front, so the table needs no sorting and its entries may be grouped
    // by subject, as the queue's texts are, in two separate places. string_resource(1) ends at the
    // first entry with "KAV-Shell", while string_resource(1160) runs on to the English half of
    // IDS_WINEXEC_REASON + 2 and returns "File not found." Should two entries share an ID, the
    // earlier one wins and the later one is out of reach, without any message, so a new ID has to
    // differ from the others and from their English numbers. An unknown ID costs a pass through
    // the whole table.
    for (std::size_t i = 0; i < kStringResourceCount; ++i)
        if (kStringResources[i].id == id)
            return kStringResources[i].text;
    // Reached when no entry has the ID, which is different from an entry whose text is empty. The
    // loader codes 1, 4, 7, 8 and 9 have entries of their own in the table, so their lookups
    // return from the loop with a valid pointer and do not get here. A caller that cannot be sure
    // of its ID has to test for null before it measures, copies or formats the text, since the C
    // string functions do not accept a null pointer.
    return nullptr;
}

// Expects the base ID as resource.h names it, not one already raised by IDS_ENGLISH. Given 1112
// with german set, it would return the English "Exit"; with german clear, it would search for 2112
// instead of 1112. The language is passed in with each call and nothing is remembered between
// calls, so after a change of language the caller has to fetch its texts again. IDS_APPNAME stands
// in the table as a single entry without TEXT2 and has no English partner; it is to be read
// through string_resource.
const char *string_in_language(unsigned id, bool german)
{
    // The choice of language is mere arithmetic on the ID, resting on the distance that TEXT2 puts
    // between the two forms; both places use IDS_ENGLISH, so they stay in step if its value
    // changes. For the loader's code 2, the ID is IDS_WINEXEC_REASON + 2 = 158 + 2 = 160: in
    // German, 160 gives "Datei nicht gefunden.", in English, 160 + 1000 = 1160 gives "File not
    // found." A null from the search is passed on as it is; there is no falling back to the other
    // language, so a text entered in one form alone is missing in the other.
    return string_resource(german ? id : id + IDS_ENGLISH);
}
