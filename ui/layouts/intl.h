// Translation of the texts shown by the windows: every user-visible text
// goes through gettext with the text domain "korvel".
#ifndef QUENDAL_UI_INTL_H
#define QUENDAL_UI_INTL_H

#include <libintl.h>

#define KORVEL_TEXT_DOMAIN "korvel"

#undef _
#define _(text) dgettext(KORVEL_TEXT_DOMAIN, text)
#undef N_
#define N_(text) (text)

#endif
