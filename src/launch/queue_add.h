// Adding documents to the queue from the working state.
//
// Each item is the converter's run as a press of its button would make it now, with the
// document as the source and the format given: the same derived destination, switches, symbols
// and standing options, the same checks. When the queue's items run the chain (QueueRunsChain),
// each item also gets the chain's further steps for that document and format: the destination,
// parameter and result programs that are set, each as its button's plan. The working state is
// left as it was.
#pragma once

#include "platform/win.h"

// 1 when text is a document list (see kavsh.h), 0 when it is one name.
int is_document_list(const char *text);

// Adds every document of text (one name or a document list) in every format of formats (bit i:
// format 1101 + i; 0: the current format), in that order: the formats of the first document,
// then those of the next. What could not be added is told in one box, each with its reason (a
// destination already that of a waiting or running item, a missing source, a name too long...).
// Answers the number of items added.
int queue_documents(HWND hDlg, const char *text, unsigned long formats);
