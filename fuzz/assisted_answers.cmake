quorvane_add_fuzz_target(assisted_answers LIBS activities Qt6::Widgets)
# The editors' test helpers fill and read the editors as the tests do.
if(TARGET fuzz_assisted_answers)
    target_include_directories(fuzz_assisted_answers PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
endif()
