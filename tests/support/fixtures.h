#pragma once

// Builders for the documents the tests convert. Every fixture is made at test
// time from text kept in the test sources; nothing is downloaded.
