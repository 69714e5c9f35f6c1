// StdNand: the image operations live in StdNand_program.cpp,
// StdNand_verify.cpp, StdNand_blank.cpp and StdNand_otp.cpp.
