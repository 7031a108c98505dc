# The stand-in reads its request bodies inside its own program, so the target takes the source.
if(QUORVANE_FUZZ OR QUORVANE_BUILD_TESTS)
    add_library(standin_json_request OBJECT ${PROJECT_SOURCE_DIR}/standin/JsonRequest.cpp)
    target_include_directories(standin_json_request PUBLIC ${PROJECT_SOURCE_DIR}/standin)
    target_link_libraries(standin_json_request PUBLIC boundedjson)
    quorvane_add_fuzz_target(standin_request LIBS standin_json_request)
endif()
