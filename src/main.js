// Shell page script.
