// Undo snapshots: the shell's undo_list holds copies of undo_part, oldest
// first, its cursor on the current state and the entries after it the redo
// states.  The list owns its snapshots; they are deleted only by
// push_undo_snapshot (redo states), clear_undo_list and the shell's undo and
// redo commands.
//
// A snapshot is a live storable of class "cam.part", but neither it nor
// anything it owns (its VPart, sizes, lines, aux lines, attachment groups
// and attachments) ever goes into a model file: their save flags are
// cleared when the snapshot is taken, and the repair before saving passes
// them by.  Main program only.
#ifndef QUENDAL_MODEL_UNDO_H
#define QUENDAL_MODEL_UNDO_H

#ifndef QUENDAL_IMPORTER_BUILD

#include "cam_part.h"

class VUndoSnapshot : public VCAMPart {
public:
    // The translated name of the action that produced this state; not
    // owned, so it must outlive the list; "" for a push without name.
    const char *label;

    // A deep copy of the part (the VCAMPart copy constructor), kept out of
    // every file.
    VUndoSnapshot(const VCAMPart &source, const char *label);
    ~VUndoSnapshot() override;
};

// Records the part's state under label (may be null).  A part other than
// undo_part empties the list first and becomes undo_part; a null part stops
// there.  The redo states are dropped, a snapshot of the part is appended
// and the cursor moves to it.
void push_undo_snapshot(VCAMPart *part, const char *label);

// Deletes every snapshot of undo_list and empties it; undo_part stays.
void clear_undo_list();

// Gives the part and everything it owns (its VPart, sizes, lines, aux
// lines, their attachment groups and the attachments in them) the save
// flag value: 0 keeps a whole part out of every file.
void set_part_save_flags(VCAMPart *part, int flag);

#endif

#endif
