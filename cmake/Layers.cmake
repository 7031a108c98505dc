# The layers of the program: each folder with sources, and what its code may include besides its
# own headers. A use is a folder, whose headers may be included together with everything that
# folder may include, or "widgets", Qt's widget module. tests/layering checks the build's include
# paths against this list: a folder with sources that is missing here fails it, so does a header
# that a folder sees without using it, or one it uses and does not see.
set(quorvane_layers
    "contracts:"
    "morvish:"
    "talvern: boundedio contracts textfilter"
    "boundedio:"
    "passwordrules:"
    "crosswordrules:"
    "textfilter:"
    "activities/core: boundedio morvish talvern"
    "activities/widgets: activities/core widgets"
    "activities/lessons: activities/widgets"
    "activities/generation: activities/core crosswordrules"
    "activities/editors: activities/widgets"
    "activities/assisted: activities/lessons activities/generation activities/editors"
    "activities/standalone: activities/assisted"
    "lessonreaders: boundedio textfilter contracts"
    "vantorel/signin: activities/standalone passwordrules textfilter"
    "vantorel/window: vantorel/signin"
    "main: vantorel/window"
    "standin: boundedio contracts passwordrules crosswordrules"
    "resources:")

# Folders whose code may include anything of the program.
set(quorvane_unlayered_folders tests benchmarks fuzz)
