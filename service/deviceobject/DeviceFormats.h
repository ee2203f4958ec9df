// The video and sample formats the service announces; their sampling modes drive the capture.
#pragma once

#include "XMLListRecords.h"

#include <vector>

const std::vector<VideoFormat>& videoFormatTable();
const std::vector<SampleFormat>& sampleFormatTable();
// Live sampling mode of a video format; 4 for a format that is not in the table.
int liveSamplingMode(int i_videoFormatId);
// Direct sampling mode of a sample format; 1 for a format that is not in the table.
int directSamplingMode(int i_sampleFormatId);
