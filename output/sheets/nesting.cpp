// The nesting exchange: CGScaledElement, the three exchange files and the
// run of the external nesting program.
#include "nesting.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cam_model.h"
#include "cam_part.h"
#include "cut_list.h"
#include "frame.h"
#include "hide.h"
#include "intl.h"
#include "model.h"
#include "model_files.h"
#include "part.h"
#include "platform.h"
#include "polyline.h"
#include "prefs.h"
#include "samples_support.h"
#include "shell.h"
#include "storable_io.h"
#include "undo.h"

using samples::items;

// Hands the current model and cut list to the external nesting program through three files in the
// current folder. run_external_nesting() drives the sequence: it drops the undo history, has
// write_nesting_files() write model, job list and material in that order, then runs the words
// built by nesting_argv(). The three name constants tie the two halves together, since the writers
// create exactly the files that the argument vector names. The global cut_list supplies the jobs
// and the global prefs the sheet sizes and the command. The first step that fails ends the run
// with a message.
const char *const nest_model_file = "korvel_nest_model.vmd";
const char *const nest_list_file = "korvel_nest_list.xml";
const char *const nest_material_file = "korvel_nest_material.vhd";

// ---------------------------------------------------------------- CGScaledElement

storableClass CGScaledElement::record("cg.scaledelement", CGScaledElement::create);

storable *CGScaledElement::create()
{
    return new CGScaledElement;
}

// Both pointers must start as null, because the setters free the old string before they store a
// new one.
CGScaledElement::CGScaledElement()
    : modelReference(nullptr), elementName(nullptr), sizeValue(-1.0), sizeSystem(0), symmetry(0), remaining(0),
      priority(0)
{
}

CGScaledElement::~CGScaledElement()
{
    free(modelReference);
    free(elementName);
}

// The old string is released before the new one is copied, so text must not point into the
// element's own modelReference. Null clears the field.
void CGScaledElement::setModelReference(const char *text)
{
    free(modelReference);
    modelReference = text ? strdup(text) : nullptr;
}

void CGScaledElement::setElementName(const char *text)
{
    free(elementName);
    elementName = text ? strdup(text) : nullptr;
}

// A null string is left out altogether, while an empty one is written, so the two stay distinct in
// the file.
storable_attr_list *CGScaledElement::save()
{
    storable_attr_list *a = new storable_attr_list;
    if (modelReference)
        a->addString("modelReference", modelReference);
    if (elementName)
        a->addString("elementName", elementName);
    a->addDouble("sizeValue", sizeValue);
    // The literal 0 goes out whatever the field holds, so a value taken in by load() does not
    // survive the next save.
    a->addInt("sizeSystem", 0);
    a->addInt("symmetry", symmetry);
    a->addInt("remaining", remaining);
    a->addInt("priority", priority);
    return a;
}

// Strings go through the setters so that earlier copies are freed. A null list leaves the element
// as it was.
void CGScaledElement::load(storable_attr_list *a)
{
    if (!a)
        return;
    std::string text;
    if (a->getString("modelReference", text))
        setModelReference(text.c_str());
    if (a->getString("elementName", text))
        setElementName(text.c_str());
    a->getDouble("sizeValue", sizeValue);
    a->getInt("sizeSystem", sizeSystem);
    a->getInt("symmetry", symmetry);
    a->getInt("remaining", remaining);
    a->getInt("priority", priority);
}

// ---------------------------------------------------------------- the files

namespace {

const char *const kNotice = "Quendal pattern CAD/CAM: nesting exchange";

void set_header(storable_io &file)
{
    file.application = "korvel";
    file.version = "3.5.20";
    file.copyright = kNotice;
}

bool write_list_file(col_list &elements)
{
    storable_libxml_file file(nest_list_file);
    set_header(file);
    int written = file.write(&elements);
    return written && !file.failed();
}

// The first corner is repeated as fifth point to close the line; 0,0 to 2,1 gives (0,0) (0,1)
// (2,1) (2,0) (0,0). The caller owns the result.
VPolyline *closed_rectangle(int layer, double x0, double y0, double x1, double y1)
{
    const point3d p[5] = {{x0, y0, 0}, {x0, y1, 0}, {x1, y1, 0}, {x1, y0, 0}, {x0, y0, 0}};
    return new VPolyline(layer, 5, p);
}

bool write_material_file()
{
    double W = prefs ? prefs->page_width : 0, H = prefs ? prefs->page_height : 0;
    double L = prefs ? prefs->left_margin : 0, R = prefs ? prefs->right_margin : 0;
    double T = prefs ? prefs->top_margin : 0, B = prefs ? prefs->bottom_margin : 0;
    VMaterial *material = new VMaterial;
    for (char **text : {&material->supplier_reference, &material->order_reference, &material->batch_reference,
                        &material->quality, &material->type})
        *text = strdup("");
    material->type_id = 1;
    material->supplierarea = 0;
    material->totalarea = 0;
    // The usable area is the page less its margins: a 1000 by 700 page with margins of 10 gives
    // (10,10) to (990,690). Without prefs it shrinks to a single point at the origin.
    material->hidearea.append(closed_rectangle(0, L, B, W - R, H - T));
    double h = prefs ? prefs->reinforcement_height : 0;
    // A positive height implies that prefs exists, so it is used unchecked inside. The band is
    // measured from the bottom margin: margin 10, start 100 and height 50 give y from 110 to 160.
    if (h > 0) {
        double y0 = B + prefs->reinforcement_start;
        material->hidearea.append(closed_rectangle(1, L, y0, W - R, y0 + h));
    }
    col_list objects(0);
    objects.append(material);
    objects.appendList(&material->hidearea);
    storable_libxml_file file(nest_material_file);
    set_header(file);
    int written = file.write(&objects);
    bool ok = written && !file.failed();
    delete material;
    return ok;
}

}  // namespace

bool write_nesting_files(bool symmetric)
{
    {
        storable_libxml_file file(nest_model_file);
        set_header(file);
        if (!write_model_document(&file))
            return false;
    }

    VCutList *list = cut_list;
    // The elements name the model by its own reference; the file name stands in when any link of
    // the chain is null.
    const char *reference = nest_model_file;
    if (list && list->model && list->model->model && list->model->model->reference)
        reference = list->model->model->reference;

    col_list elements(0);
    if (list) {
        for (cut_entry *e : items<cut_entry>(list->entries)) {
            VPart *part = e->part ? e->part->part : nullptr;
            CGScaledElement *element = new CGScaledElement;
            element->setModelReference(reference);
            // An entry without a part keeps a null elementName, which save() omits; a part without
            // a name gets an empty one.
            if (part)
                element->setElementName(part->name ? part->name : "");
            element->sizeValue = e->size;
            element->sizeSystem = 0;
            element->symmetry = 0;
            element->remaining = e->count;
            element->priority = part ? part->nest_aux : 0;
            elements.append(element);
            // The twin repeats the full count instead of sharing it: an entry of 4 copies yields 4
            // with symmetry 0 and 4 with symmetry 1.
            if (symmetric && part && part->parity) {
                CGScaledElement *twin = new CGScaledElement;
                twin->setModelReference(element->modelReference);
                twin->setElementName(element->elementName);
                twin->sizeValue = element->sizeValue;
                twin->remaining = element->remaining;
                twin->priority = element->priority;
                twin->symmetry = 1;
                elements.append(twin);
            }
        }
    }
    bool ok = write_list_file(elements);
    // The elements are freed here whether or not the list was written, so this must stay ahead of
    // the early return.
    for (CGScaledElement *element : items<CGScaledElement>(elements))
        delete element;
    if (!ok)
        return false;
    return write_material_file();
}

std::vector<std::string> nesting_argv(std::string *error)
{
    std::vector<std::string> words;
    if (!prefs || !quendal::split_command(prefs->ext_nesting, words, error))
        return {};
    words.push_back(nest_model_file);
    words.push_back(nest_material_file);
    words.push_back(nest_list_file);
    // The order is part of the command line the program receives. The compensations are indexed by
    // tool number, so index 0 is left out.
    double numbers[6] = {prefs->cut_separation_gap,       prefs->cut_tool_compensation[1],
                         prefs->cut_tool_compensation[2], prefs->cut_tool_compensation[3],
                         prefs->cut_tool_compensation[4], prefs->cut_tool_compensation[5]};
    for (double n : numbers) {
        // The largest double takes over 300 characters in this format, hence the generous buffer;
        // 1.5 becomes 1.500000.
        char text[512];
        snprintf(text, sizeof text, "%lf", n);
        words.push_back(text);
    }
    return words;
}

bool run_external_nesting(bool symmetric)
{
    // The model file must hold no undo snapshot; the history is gone after
    // the run.
    clear_undo_list();
    update_undo_redo_widgets();
    if (!write_nesting_files(symmetric)) {
        show_message(_("Error generating information for nesting program."), 0);
        return false;
    }
    std::string error;
    std::vector<std::string> argv = nesting_argv(&error);
    quendal::run_result r;
    // A command that gives no words puts its error into the same result object a run would fill,
    // so one check below serves both cases.
    if (!argv.empty())
        r = quendal::run_program(argv);
    else
        r.error = error;
    if (!r.ok()) {
        log_printf("Error: external nesting program: %s\n",
                   !r.error.empty() ? r.error.c_str() : ("exit status " + std::to_string(r.exit_status)).c_str());
        show_message(_("Error executing external nesting program."), 0);
        return false;
    }
    show_message(_("External nesting completed."), 1);
    return true;
}
