/*
 * Storage for the state that other modules share by name; apart from guilang, everything starts
 * empty or zero.
 */
#include "core/state.h"

char fsource[NAME_SIZE], fdest[NAME_SIZE], fparam[NAME_SIZE], fresult[NAME_SIZE];
char flog[NAME_SIZE], fhyp[NAME_SIZE], ftree[NAME_SIZE];
char symbol[NAME_SIZE], symbol2[NAME_SIZE], symbol3[NAME_SIZE];

short use_log, use_hyp, use_tree;
short mode_test, mode_verb, mode_folder;
short use_symbol1, use_symbol2, use_symbol3;

short destformat;
short guilang = 1;
