// The working state: the values that mirror the main dialog.
//
// Module-level, static for the whole run, read and written by name. Text fields hold what a
// file name may hold on this system, 4,095 bytes, and the terminator; flags hold 0 or 1.
#pragma once

enum { NAME_SIZE = 4096 };  // file names and symbols, terminator included (PATH_MAX)

extern char fsource[NAME_SIZE], fdest[NAME_SIZE], fparam[NAME_SIZE], fresult[NAME_SIZE];
extern char flog[NAME_SIZE], fhyp[NAME_SIZE], ftree[NAME_SIZE];
extern char symbol[NAME_SIZE], symbol2[NAME_SIZE], symbol3[NAME_SIZE];

extern short use_log, use_hyp, use_tree;        // the converter's companion files wanted
extern short mode_test, mode_verb, mode_folder; // test mode, verbose output, folder per format
extern short use_symbol1, use_symbol2, use_symbol3;

extern short destformat; // format identifier 1101..1117; 0 before the dialog initialises
extern short guilang;    // 0 German, otherwise English; 1 at load
