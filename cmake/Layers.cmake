# The layers of the program: each folder with sources, and what its code may include besides its
# own headers. A use is a folder, whose headers may be included together with everything that
# folder may include; a header pattern such as "folder/File.h" or "folder/*.h", which allows those
# headers alone; or "widgets", Qt's widget module. tests/layering checks the build's include paths
# against this list: a folder with sources that is missing here fails it, so does a header that a
# folder sees without using it, or one it uses and does not see.
set(quorvane_layers
    "morvish:"
    "talvern: boundedio textfilter"
    "boundedio:"
    "passwordrules:"
    "textfilter:"
    "activities/core: boundedio morvish talvern widgets"
    "activities/generation: activities/core"
    "activities/editors: activities/core"
    "activities/assisted: activities/generation activities/editors"
    "activities/standalone: activities/assisted"
    "lessonreaders: boundedio textfilter activities/assisted/LessonReaderEntry.h"
    "vantorel/signin: activities/standalone passwordrules textfilter"
    "vantorel/window: vantorel/signin"
    "main: vantorel/window"
    "standin: boundedio passwordrules activities/assisted/AnswerValues.h talvern/JsonValue.h"
    "resources:")

# Folders whose code may include anything of the program.
set(quorvane_unlayered_folders tests benchmarks fuzz)
