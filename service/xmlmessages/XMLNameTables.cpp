// The name tables between the protocol's integer codes and their texts.
#include "XMLMessages.h"

namespace {

// One code and its protocol text. The arrays of these are the single source from which the lookup
// maps of both directions are filled.
struct CodeText {
  int m_code;
  const char* m_text;
};

const CodeText g_a_returnValues[] = {{0, "NotUsed"}, {1, "Success"}, {2, "Failure"}};

const CodeText g_a_failureReasons[] = {{0, "Success"},
                                       {1, "InternalError_Unknown"},
                                       {2, "Aborted"},
                                       {3, "InvalidRequest_XMLError"},
                                       {4, "InvalidRequest_BERError"},
                                       {5, "InvalidRequest_ParameterValueInvalid"},
                                       {6, "InvalidRequest_CaptureAlreadyInProgress"},
                                       {7, "InvalidRequest_CaptureNotInProgress"},
                                       {8, "InvalidRequest_CalibrationInProgress"},
                                       {9, "InvalidRequest_UnexpectedMessage"},
                                       {10, "UnexpectedError_UnableToAccessBiometricData"},
                                       {11, "UnableToPerformRequest"}};

// 11 and 12 have no entry, so a lookup of them finds nothing. The order of the rows doesn't
// matter, as each carries its own code.
const CodeText g_a_positions[] = {
    {0, "Unknown"},     {1, "RightThumb"}, {2, "RightIndex"}, {3, "RightMiddle"}, {4, "RightRing"},
    {5, "RightLittle"}, {6, "LeftThumb"},  {7, "LeftIndex"},  {8, "LeftMiddle"},  {9, "LeftRing"},
    {10, "LeftLittle"}, {13, "RightSlap"}, {14, "LeftSlap"},  {15, "BothThumbs"}, {16, "LeftIris"},
    {17, "BothIris"},   {18, "Face"},      {19, "RightIris"}};

const CodeText g_a_modalities[] = {
    {0, "OneIris"}, {1, "TwoIris"}, {2, "Fingerprint"}, {3, "FingerprintSlap"}, {4, "Face"}};

// The comma belongs to the text: code 5 gives the single string "640,480".
const CodeText g_a_sizes[] = {{0, "1500,1600"}, {1, "1600,1600"}, {2, "800,750"},
                              {3, "820,540"},   {4, "720,480"},   {5, "640,480"},
                              {6, "400,375"},   {7, "240,240"},   {8, "Others"}};

const CodeText g_a_sampleFormats[] = {
    {0, "ISO_IEC_19794_4_2005"}, {1, "ISO_IEC_19794_5_2005"}, {2, "ISO_IEC_19794_6_2005"}};

const CodeText g_a_actions[] = {{0, "PresentBiometric"}, {1, "MoveLeft"}, {2, "MoveRight"},
                                {3, "MoveUp"},           {4, "MoveDown"}, {5, "PressHarder"},
                                {6, "PressLighter"},     {7, "Other"}};

// "Undefined" is known here though the complete schema refuses it.
const CodeText g_a_colours[] = {{0, "Undefined"}, {1, "Green"}, {2, "Red"}, {3, "Orange"}};

// N is deduced from the array, so a new row needs no count to be changed. Because operator[]
// assigns, the last of two rows with the same code would win.
template <size_t N>
void toText(const CodeText (&i_pairs)[N], std::map<int, std::string>* o_table) {
  for (const CodeText& l_pair : i_pairs) (*o_table)[l_pair.m_code] = l_pair.m_text;
}

// The reverse direction, with the text as key: the row {2, "RightIndex"} maps "RightIndex" to 2.
// Keys are compared exactly, so case matters when a request is read.
template <size_t N>
void toCode(const CodeText (&i_pairs)[N], std::map<std::string, int>* o_table) {
  for (const CodeText& l_pair : i_pairs) (*o_table)[l_pair.m_text] = l_pair.m_code;
}

}  // namespace

// Return values, failure reasons and positions are filled both ways. Modalities, sizes, sample
// formats and actions are only turned into text, and colours only into codes, as when
// deserializeSetLedsState reads ledColor. A row added to an array above reaches its maps without a
// change here.
void XMLMessages::fillTables() {
  toCode(g_a_returnValues, &m_returnValueCodes);
  toText(g_a_returnValues, &m_returnValueTexts);
  toCode(g_a_failureReasons, &m_failureReasonCodes);
  toText(g_a_failureReasons, &m_failureReasonTexts);
  toCode(g_a_positions, &m_positionCodes);
  toText(g_a_positions, &m_positionTexts);
  toText(g_a_modalities, &m_modalityTexts);
  toText(g_a_sizes, &m_sizeTexts);
  toText(g_a_sampleFormats, &m_sampleFormatTexts);
  toText(g_a_actions, &m_actionTexts);
  toCode(g_a_colours, &m_colourCodes);
}
