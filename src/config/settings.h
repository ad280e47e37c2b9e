// The profile sections of "kavsh.ini".
//
//   [Shell]                    the working state                read_settings / write_settings
//   [KAV], [Editor]            converter, its options, editor   read_ini / write_ini
//   [ASCII] ... [Pascal]       each format's tool record        read_ini_form / write_ini_form
//
// Reading happens once at start-up. keep_settings makes the whole save in memory after every
// change (the platform brings it to the disk), as the shutdown's write_settings and write_ini
// make it, [Shell] first; write_ini ends by bringing every write to the disk as one replace. Only the sections whose save marks are
// set are written, and of a format's section only its non-empty fields. A field whose profile
// value was longer than the field is not written back while it holds what its read left there:
// the profile keeps the whole value.
#pragma once

struct FORMCONFIG;

extern const char PROFILE_NAME[]; // "kavsh.ini"

void read_settings(void);
void write_settings(void);
void read_ini(void);
void write_ini(void);
// The whole save (write_settings, then the marked tool sections) into the profile kept in
// memory, in place of the previous one; the save marks stay set.
void keep_settings(void);
void read_ini_form(const char *key, FORMCONFIG *cfg);
void write_ini_form(const char *key, FORMCONFIG *cfg);
// Writes the key of section that holds field (a member of cfg) at once, an empty value too:
// a program the user cleared must not come back from the file, which write_ini_form leaves
// alone for an empty field.
void write_form_field(const char *section, FORMCONFIG *cfg, const char *field);

// 1 once a profile write of this run has failed (the file then keeps its old content); the
// shutdown tells the user once.
extern short settings_save_failed;
