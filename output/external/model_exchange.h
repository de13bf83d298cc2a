// File > Import > External Importer, File > Export > External Exporter,
// File > Import > Dastrel VHD File and File > Merge Model: whole models and
// digitized lines exchanged with other programs through files.  Every
// program is started through the launcher (quendal::run_program): the
// command of a preference split into words, each file name one argument.
#pragma once

#include <string>
#include <vector>

class VCAMPart;

// The argument vector of an external program: the words of the command
// (split as a shell would, nothing expanded) followed by the two file
// names.  Empty when the command is empty or cannot be split.
std::vector<std::string> external_program_argv(const std::string &command, const std::string &first_file,
                                               const std::string &second_file);

// Runs the external importer on the input file, writing input + ".vmd",
// and opens that model (open_model).  False, with "Error executing
// external importer !", when the program fails.
bool run_external_importer(const std::string &input);

// Saves the document to chosen + "_tmp.vmd" (the undo list emptied, the
// tool dropped, the objects renumbered, the selection cleared first), runs
// the external exporter on it and the chosen name, and deletes the
// temporary file whatever happened.  False, with its message, on failure.
bool run_external_exporter(const std::string &chosen);

// The part name of a material file the user chose: its last path
// component without the extension after the last ".".
std::string material_part_name(const std::string &path);

// Reads a material file (".vhd") and makes its lines a new part of that
// name (not added to any model): lines of layer 5 go to layer 0, lines of
// layer 0 without tool get tool 1, the outline is marked after each line.
// The file's "hide" records stay in memory, never saved; any other object
// is deleted.  Null, with *error set to the message, when the file cannot
// be read ("Error reading Dastrel material file !") or holds no line
// ("Dastrel material file is empty !").
VCAMPart *part_from_material_file(const std::string &path, const std::string &name, std::string *error);

// Adds the part made from a material file to the current model and selects
// it; the message on failure.  from_program names the part
// "dastrel_scan_%d" with the run's counter raised by one.
bool import_material_file(const std::string &path, bool from_program);

// The number of parts made from files the digitizing program wrote in
// this run.
extern int digitized_part_count;

// Adds the parts of another model file to the current model; the message
// "Import %d new parts." or "Couldn't import any parts: please check the
// file.".  The number of parts added.
int merge_model_file(const std::string &path);
