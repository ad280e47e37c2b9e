// Deriving the destination and companion file names.
//
// Pure routines over the working state and config: no dialog fields here (the dialog writes the
// results into its fields itself). A derived name that would not fit its 128-byte field is never
// cut: the routine answers 0 and leaves the names it derives empty. Otherwise it answers 1.
#pragma once

// From fsource, destformat, mode_folder and the format's lower_dest: fdest, flog, fhyp, ftree.
// lower_dest lower-cases A-Z of the name part only; folder mode puts the format's folder and '/'
// after the source's directory. An empty fsource empties all four and answers 1.
int derive_dest_names(void);

// From fdest and the format's suf_param: fparam (empty without a destination or a suffix).
int derive_param_name(void);

// From fdest and the format's suf_final: fresult.
int derive_result_name(void);
