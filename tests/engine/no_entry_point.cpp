// A shared library without the application entry point.
extern "C" int nurvel_not_an_entry_point() { return 0; }
