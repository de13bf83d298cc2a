/*
 * Turns a grey image file into parts of the current model in three stages, reading, vectorizing
 * and part building, where a stage that yields nothing ends the run with a message and 0.
 */
#include "image_file.h"

#include "cam_model.h"
#include "cam_part.h"
#include "frame.h"
#include "intl.h"
#include "part.h"
#include "prefs.h"
#include "shell.h"
#include "vectorizer.h"

int vectorize_image_file(const char *path, double dpi, bool detect_holes, double fixed_radius, int r)
{
    int w = 0, h = 0;
    image_bytes pixels;
    if (!read_pgm_image(path, w, h, pixels)) {
        show_message(_("Error loading image file !"), 1);
        return 0;
    }
    double fd = prefs ? prefs->vect_filter_dist : 0.2;
    // The returned list belongs to the vectorizer, which empties it on its next run, so it is not
    // freed here.
    col_list *contours = vectorize_image(r, w, h, 8, pixels.data(), dpi, fd);
    // The swap releases the pixel memory before parts are built; clear() would keep the capacity.
    image_bytes().swap(pixels);
    if (!contours || contours->count == 0) {
        show_message(_("Error: Vectorized 0 lines !"), 1);
        return 0;
    }
    col_list *made = create_parts_from_lines(contours, detect_holes, fixed_radius, true);
    if (!made || made->count == 0) {
        show_message(_("Error: Cannot close any of the vectorized lines !"), 1);
        return 0;
    }
    // create_parts_from_lines refills its list at every call: keep ours.
    std::vector<VCAMPart *> parts;
    col_node *node = made->first;
    for (int i = 0; i < made->count; ++i, node = node->next)
        parts.push_back(static_cast<VCAMPart *>(node->data));
    for (VCAMPart *part : parts) {
        if (part->base_spart)
            part->base_spart->sortLinesForCutting();
        add_part_button(part);
    }
    // front() is valid because an empty list has already returned above.
    select_part(parts.front());
    return static_cast<int>(parts.size());
}
