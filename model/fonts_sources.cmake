# Page printers (main program) and text outline fonts (both builds: the
# FreeType outline font and the stroke font).  The model libraries link
# FreeType for the fonts.
list(APPEND QUENDAL_MODEL_SOURCES
  text_font.cpp)
list(APPEND QUENDAL_MODEL_MAIN_SOURCES
  printer.cpp)
