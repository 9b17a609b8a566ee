 INCLUDE /nonexistent-keld-dir/X.INC
 END
