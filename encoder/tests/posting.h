// The texts a posting must hold, typed from the templates of every file
// format, and a check that takes the output files of a job apart against
// them: each part is its header, a run of the input's data lines (made by the
// slow reference coder), the close of the data in the last part, the
// checksum lines with sums recomputed by the reference, and its trailer.
#pragma once

#include <string>
#include <vector>

#include "support.h"

namespace encoder_test {

struct PartWords {
    int part;
    int total;
    std::string name;  // the input's name
    std::string eol;
    codec::CodeMethod method;
};

// The header lines of a format for one part (the "begin" line not included).
std::string ExpectedHeader(int16_t format, const PartWords& words);
// The trailer lines of a format for one part, with the line end after them.
std::string ExpectedTrailer(int16_t format, const PartWords& words);

// The name of part `part` of `total` for the input `name`.
std::string ExpectedPartName(const std::string& name, codec::CodeMethod method, int part,
                             int total);

struct PostingReport {
    int parts = 0;
    std::vector<size_t> sizes;  // bytes of each part file
};

// Checks the output of a UU or XX job on `input` (named `name`) in the
// current directory, part by part, with GoogleTest assertions; the number of
// parts is the number of files the job made. Unless `dataMayEndEarly`, a
// part before the last never holds the last data line. Returns what it found.
PostingReport CheckPosting(const JobSetup& setup, const std::string& name, const std::string& input,
                           bool dataMayEndEarly = false);

}  // namespace encoder_test
