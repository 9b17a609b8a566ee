 db 1
 end
