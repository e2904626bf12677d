// The report windows are tested on the same small savings-bank server as the reports themselves.
#include "reports/ReportFixture.cpp"
