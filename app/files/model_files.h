// The shell's document on disk: File > New, Open, Save and Save As, the
// repairs made before every save, and the opening code shared with the
// model-server download.
#ifndef QUENDAL_APP_MODEL_FILES_H
#define QUENDAL_APP_MODEL_FILES_H

#include <string>

// The path of the model file; empty for a new model, after a failed open
// and after a download from the server.
extern std::string current_file_name;

// The model server's id of a name in its last list (0 or less: not
// listed); set by the model-server client.  Without it no model can be
// downloaded.
extern int (*find_server_model_id)(const char *name);

// (open_model is declared in frame.h.)

// Drops the document and everything that points into it: the tool, the
// undo history, the part buttons and current_part; current_model is null
// afterwards.
void drop_current_model();

// The file name Save As writes for a chosen name: ".vmd" appended unless
// the name ends with exactly ".vmd".
std::string save_as_file_name(const std::string &chosen);
// The model reference Save As gives for a chosen name: its last path
// component, as chosen.
std::string reference_from_file_name(const std::string &chosen);
// The backup of a model file: the same path followed by "~".
std::string backup_file_name(const std::string &path);
// Keeps the present file as its backup before it is replaced: an old
// backup is deleted and the backup gets the file's present content while
// the file itself stays in place until the new one is renamed over it.
// False when there was no file or no backup could be made.
bool make_backup(const std::string &path);
// Writes every live object whose save flag is set (never a preferences
// object) to the file.  False when the write failed; the file that was
// there is then untouched.
bool write_model_file(const std::string &path);
// Writes the same objects to any document (a file, or an upload to the
// model server).  False when the write failed.
class storable_io;
bool write_model_document(storable_io *document);
// Deletes the preferences objects a document brought along (every live
// "korvel_prefs" object but the program's own); the number deleted.
int drop_read_prefs();

// Gives current_model the part a new document starts with: a new empty
// part, marked as a placeholder (VCAMPart::placeholder), with its button,
// made current; the model stays unmodified.  Null without a model.
class VCAMPart;
VCAMPart *add_start_part();
// A saved or uploaded model holds what the user chose to keep: no part of
// it is a placeholder any longer.
void keep_start_part();

// Collects lines that belong to no part into the part "Lost&Found".
void add_lost_lines_part();
// Registers every part's property names in the model's property table and
// on its sizes' outlines, and writes the cleaned names back.
void register_part_properties();

#endif
