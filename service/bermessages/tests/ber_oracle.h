// Runs the independent pyasn1 reader and writer (ber_oracle.py).
#pragma once

#include <string>
#include <utility>
#include <vector>

typedef std::vector<unsigned char> Bytes;

// The reader's dump of a DER answer (see ber_oracle.py), or its error output.
std::string oracleDecode(const unsigned char* i_data, int i_length);

// Requests written by pyasn1 in several BER encodings, with their names.
std::vector<std::pair<std::string, Bytes>> oracleRequests();

// The reader's checksum of a record: position-weighted byte sum modulo 2^32.
unsigned long weightedSum(const unsigned char* i_data, size_t i_length);

Bytes fromHex(const std::string& i_hex);
