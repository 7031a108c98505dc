# Proves that the build keeps the layers apart: a probe that includes one header is preprocessed
# with the very flags the build uses for a folder's own sources (from compile_commands.json). A
# header of the folder itself or of a folder below it must be found; one of a higher folder must
# not be.
#
# cmake -DCOMPILE_COMMANDS=<compile_commands.json> -DPROBE_DIR=<folder> -P check_layering.cmake

# Target of the folder, header included, whether it is found. The readers and the bounded
# reading below them see no widget header; the stand-in sees the rules it shares with the
# program, none of the program's own headers.
set(cases
    activities_core UserDialogs.h found
    activities_core DeviceReader.h found
    activities_core H5PExporter.h missing
    activities_core ActivityWidget.h missing
    activities_core AssistedFrame.h missing
    activities_core UnifiedQuorvane.h missing
    activities_core LessonReaderEntry.h missing
    activities_generation UserDialogs.h found
    activities_generation ZipArchive.h found
    activities_generation ActivityWidget.h missing
    activities_generation AssistedFrame.h missing
    activities_editors UserDialogs.h found
    activities_editors H5PExporter.h missing
    activities_editors AssistedFrame.h missing
    activities_assisted H5PExporter.h found
    activities_assisted ActivityWidget.h found
    activities_assisted UnifiedQuorvane.h missing
    activities_standalone AssistedFrame.h found
    activities_standalone UserDialogs.h found
    boundedio ZipArchive.h found
    boundedio UserDialogs.h missing
    boundedio QWidget missing
    lessonreaders LessonReaderEntry.h found
    lessonreaders ZipArchive.h found
    lessonreaders LessonTextLimit.h found
    lessonreaders UserDialogs.h missing
    lessonreaders DocumentReaderLibrary.h missing
    lessonreaders QWidget missing
    lessonpdfreader LessonReaderEntry.h found
    lessonpdfreader DeviceReader.h found
    lessonpdfreader UserDialogs.h missing
    lessonpdfreader QWidget missing
    vantorel_window SecureLoginDialog.h found
    vantorel_window AssistedFrame.h found
    vantorel_signin MainWindow.h missing
    passwordrules QWidget missing
    quorvane-standin PasswordRules.h found
    quorvane-standin LessonTextLimit.h found
    quorvane-standin SecureLoginDialog.h missing)

# The compile command of the first source of each target (as the list command_<target>) and the
# folder it runs in (directory_<target>).
file(READ ${COMPILE_COMMANDS} commands)
string(JSON command_count LENGTH "${commands}")
math(EXPR last_command "${command_count} - 1")
foreach(index RANGE ${last_command})
    string(JSON entry GET "${commands}" ${index})
    string(JSON command GET "${entry}" command)
    if(command MATCHES " -o [^ ]*/([^/ ]+)\\.dir/" AND NOT DEFINED command_${CMAKE_MATCH_1})
        set(target ${CMAKE_MATCH_1})
        string(JSON directory_${target} GET "${entry}" directory)
        separate_arguments(command_${target} UNIX_COMMAND "${command}")
    endif()
endforeach()

# The command with its source and object file replaced by the probe, preprocessed.
function(probe_command command probe result_var)
    set(probe_command)
    set(skip_next FALSE)
    foreach(argument ${command})
        if(skip_next)
            set(skip_next FALSE)
        elseif(argument MATCHES "^-(o|c)$")
            set(skip_next TRUE)
        else()
            list(APPEND probe_command "${argument}")
        endif()
    endforeach()
    list(APPEND probe_command -E -o ${probe}.i ${probe})
    set(${result_var} "${probe_command}" PARENT_SCOPE)
endfunction()

file(MAKE_DIRECTORY ${PROBE_DIR})
set(failures 0)
while(cases)
    list(POP_FRONT cases target header expected)
    set(probe ${PROBE_DIR}/${target}_${header}.cpp)
    file(WRITE ${probe} "#include \"${header}\"\n")
    if(NOT DEFINED command_${target})
        message(FATAL_ERROR "No compile command of ${target} in ${COMPILE_COMMANDS}")
    endif()
    probe_command("${command_${target}}" ${probe} probe_command)
    execute_process(COMMAND ${probe_command} WORKING_DIRECTORY ${directory_${target}}
                    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(result EQUAL 0)
        set(outcome found)
    elseif(output MATCHES "${header}'?:? (No such file or directory|file not found)")
        set(outcome missing)
    else()
        set(outcome "failed otherwise:\n${output}")
    endif()
    if(NOT outcome STREQUAL expected)
        message(SEND_ERROR "${target} including ${header}: expected ${expected}, ${outcome}")
        math(EXPR failures "${failures} + 1")
    endif()
endwhile()
if(failures)
    message(FATAL_ERROR "${failures} layering cases failed")
endif()
