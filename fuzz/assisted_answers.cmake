quorvane_add_fuzz_target(assisted_answers LIBS activities Qt6::Widgets)
