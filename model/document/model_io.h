// Reading, merging, checking and repairing model documents.
//
// A model file, or a download from the model server, holds either a main
// program document (VCAMModel) or a plain model (VModel) as the importer
// programs and older versions write it.  A document is written by writing
// every live storable whose save flag is set, so the repair before a save
// works on the whole set of live objects and keeps objects out of the next
// file by clearing their save flag.
//
// Ownership after a read: before anything else runs, every object the
// reader made is owned by exactly one owner of the document kept, or
// deleted.  An object listed by two owners stays with the first; objects
// that go let go of every object read before any is deleted, so that none
// is freed twice.  CAM parts, pattern parts and lines of the file that the
// document does not hold are kept in its lost list (they go with it), for
// the repair before a save to take back.  Main program only.
#ifndef QUENDAL_MODEL_MODEL_IO_H
#define QUENDAL_MODEL_MODEL_IO_H

#ifndef QUENDAL_IMPORTER_BUILD

#include "containers.h"

class storable_io;
class VCAMModel;
class VCAMPart;

// Reads a whole document (ids rebased above the live ones) and answers its
// document, owned by the caller: the one VCAMModel found (a further one is
// logged and deleted), or a new VCAMModel built around the plain model
// found, with a main size table fitted to the sizes read.  Null when the
// read fails (the objects read are then deleted) or the document holds no
// model.
VCAMModel *read_model(storable_io *reader);

// Reads the parts of another model document into current_model: every
// pattern part read becomes a new CAM part (keeping the grading axis,
// nesting directions, grading-code place, notes and properties of the CAM
// part that held it in the file), renamed "new NAME" while its name is
// taken, with the model's base size as its base.  Everything else of the
// file but the parts' sizes, their lines and attachments is deleted.  Empties result, fills it with the new parts (added to
// current_model, which is marked modified when the read succeeded) and
// returns it; empty when nothing could be read.
col_list *read_parts_into_model(col_list *result, storable_io *reader);

// The first consistency problem of current_model as a message (valid until
// the next call), or null: no part, a part without name, two parts of one
// name, a part's own check, a part lacking a size another part has.  Sorts
// the parts by name.
const char *check_model();

// The repair of the live objects before a save.  Lost CAM parts come back
// into current_model (or are kept out of the file when their check fails),
// pattern parts of no CAM part that hold no lines are kept out of the file,
// and live lines of no part go to the aux lines of the part "Lost&Found"
// (made when missing; *created tells).  A lost part or line comes back only
// when none of its objects is held by the document or by another part
// already.  Answers that part, or null when no line was lost.  The undo
// list must be empty.
VCAMPart *recover_lost_lines(bool *created);

// Deletes every live attachment group that no live line refers to.
void purge_attachment_groups();

// Deletes every object of the list (the objects read from a document, say)
// and empties it.  The links between them are cut first, so that none is
// freed twice whatever a damaged document made of them; what they own
// outside the list goes with them, and the live objects that stay let go
// of everything that goes.  A program of these classes sets it as the
// persistence library's storable_read_objects_deleter when it starts.
void delete_objects(col_list *objects);

#endif

#endif
