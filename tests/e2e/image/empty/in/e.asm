; nothing but END
 END
