#pragma once

#include "sql/Connection.h"

namespace pensora::test {

// A small savings-bank server for the report tests, built statement by statement so that every
// account is visible here:
//   RAVIPUR HO (HO100, database post), KALGAON SO (SO201, so_kalgaon), MIRPET SO (SO202, so_mirpet).
//   post:       1001 ASHA DEVI NS (JC-0001); 1002 a holder name of 46 characters NS (JC-0002);
//               1003 GEETA BAI NS without a jobcard; 1004 SUNIL PATIL NS listed twice in the jobcard
//               table (JC-0004, JC-0005); 2001 KAMLA DEVI H1 open; 2002 ASHA DEVI H2 'ti';
//               2003 SHANTA BAI H1 closed.
//   so_kalgaon: 3001 MOHAN LAL NS (JC-0002, the jobcard of 1002 in post); 3002 PREM SINGH H1 open,
//               with an address line longer than 35 characters; 3003 MOHAN LAL H2 closed;
//               1001 RITA SHARMA NS (JC-0101), the number of an account of post.
//   so_mirpet:  4001 LATA MORE H2 open (JC-0401).
void buildReportFixture(sql::Connection& server);

}  // namespace pensora::test
