/* Compiled after one public header given with -include, as C11 and as C++17: the header
   needs nothing else. */
int g_i_headerAlone;
