// The Cut / Print samples dialog's state and the plain parts of its
// handlers (the handlers themselves are declared with the layout,
// cut_dialog.h, and the opening command in callbacks.h).
#ifndef QUENDAL_OUTPUT_CUT_DIALOG_HANDLERS_H
#define QUENDAL_OUTPUT_CUT_DIALOG_HANDLERS_H

#include <gtk/gtk.h>

#include <string>
#include <vector>

class VCAMGrading;
class VCutList;
class VGLCanvas;

// The dialog (built on its first opening, then only hidden) and its page
// preview on the drawing area "cut_dwarea".
extern GtkWidget *cut_dialog;
extern VGLCanvas *cut_view;

// The sizes offered by the dialog: the table's sizes from min to max by
// step, "%5.2lf"; the translated "No Grading" when there are none.
std::vector<std::string> cut_size_texts(const VCAMGrading *table);

// The share of the copies already placed, in per cent (100 when none were
// made).
double cut_progress(const VCutList *list);

// "Page %d (%4.1f%%)" of cut_list.
std::string cut_page_label();

// Outputs the current page (and, with all_pages, every further one),
// laying out the next page after each.  Stops at a failed output (page and
// layout stay), after the last page, or when the copies left fit on no
// sheet (said in a message).  Answers the pages output.
int output_cut_pages(bool all_pages);

// Shows cut_list_text() in list_text (only while a cut list exists).
void refresh_cut_list_text();

#endif
