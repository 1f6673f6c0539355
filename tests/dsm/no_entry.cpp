// A library in the sources folder that is no data source: it exports no DS_Entry.
extern "C" __attribute__((visibility("default"))) int NotASource() { return 0; }
